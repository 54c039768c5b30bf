"""The docs against the code they describe: every block scripts/test runs
(a configure preset, the run as a user, the check that nothing is left
behind) is in testing.md's list of blocks, and every option() of the CMake
files is in building.md's options table.

    python3 docs_match_the_code.py SOURCE_DIR
"""

import pathlib
import re
import sys
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".").resolve()


def section(text, heading):
    """The lines of a Markdown section, from its heading to the next of its level."""
    level = heading.split(" ")[0]
    start = text.index(heading + "\n")
    end = text.find("\n" + level + " ", start + len(heading))
    return text[start:end if end >= 0 else len(text)]


def bold_runs(text):
    return re.findall(r"\*\*(.+?)\*\*", text, re.S)


class DocsMatchTheCode(unittest.TestCase):
    def test_every_block_of_the_test_command_is_listed(self):
        script = (SOURCE / "scripts" / "test").read_text(encoding="utf-8")
        commands = [line for line in script.splitlines() if not line.lstrip().startswith("#")]
        blocks = sorted({m for line in commands for m in re.findall(r"cmake --preset (\S+)", line)})
        self.assertIn("ci", blocks)
        listed = " ".join(bold_runs(section((SOURCE / "docs" / "testing.md").read_text(encoding="utf-8"),
                                            "## The blocks")))
        for preset in blocks:
            with self.subTest(preset=preset):
                self.assertIn(f"`{preset}`", listed)
        for name, marker in (("As a user", "scripts/test-as-user"), ("Nothing left behind", "left behind")):
            with self.subTest(block=name):
                self.assertIn(marker, "\n".join(commands), "scripts/test no longer has this block")
                self.assertIn(name, listed)

    def test_every_option_is_in_the_options_table(self):
        options = set()
        for path in SOURCE.rglob("*"):
            if path.name != "CMakeLists.txt" and path.suffix != ".cmake":
                continue
            if any(part.startswith("build") for part in path.relative_to(SOURCE).parts):
                continue
            options.update(re.findall(r"^\s*option\((\w+)", path.read_text(encoding="utf-8"), re.M))
        self.assertIn("PELORA_BUILD_TESTS", options)
        table = section((SOURCE / "docs" / "building.md").read_text(encoding="utf-8"), "## Presets")
        rows = set(re.findall(r"^\| `(\w+)` \|", table, re.M))
        for option in sorted(options):
            with self.subTest(option=option):
                self.assertIn(option, rows)


if __name__ == "__main__":
    unittest.main()
