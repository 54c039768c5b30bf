// The face a dialog's text is set in. The templates ask for "ＭＳ Ｐゴシック",
// which a Windows without its Japanese fonts, or Wine, does not have; the
// dialog manager would then map the name to a font without the Japanese
// characters, and "ｷｬﾝｾﾙ" would show as empty boxes.
#pragma once

#include <string>
#include <string_view>

// The template's face (UTF-8) where the system has it. Otherwise a face of
// the Japanese (Shift JIS) character set: the Japanese UI gothics Windows
// ships first, then any proportional one (under Wine, a Linux font such as
// IPAPGothic through fontconfig), then any. The template's face again when
// the system has no Japanese font at all.
std::string DialogFontFace(std::string_view wanted);
