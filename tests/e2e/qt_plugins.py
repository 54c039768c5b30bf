"""The program as on a machine where some of Qt's plugins are not
installed: a copy of it beside a qt.conf whose Plugins path is a tree of
links to this machine's plugins (PELORA_QT_PLUGINS) with some left out.
Qt reads qt.conf from the program's own directory, so nothing else changes.

Qt's Wayland plugins come in the package qt6-wayland: its platform plugins
and the wayland-* folders beside them."""

import os
import shutil


def without_wayland(relative):
    return relative.startswith("wayland-") or relative.startswith("platforms/libqwayland")


def without_xcb(relative):
    return relative.startswith("platforms/libqxcb")


def program_without(directory, leave_out, program):
    """Lays out in directory a copy of program whose Qt sees the plugins for
    which leave_out(path below the plugin root) is false; returns its path."""
    root = os.environ["PELORA_QT_PLUGINS"]
    plugins = os.path.join(directory, "plugins")
    os.makedirs(plugins)
    for kind in sorted(os.listdir(root)):
        source = os.path.join(root, kind)
        if leave_out(kind):
            continue
        if not os.path.isdir(source):
            os.symlink(source, os.path.join(plugins, kind))
            continue
        os.makedirs(os.path.join(plugins, kind))
        for name in sorted(os.listdir(source)):
            if not leave_out(f"{kind}/{name}"):
                os.symlink(os.path.join(source, name), os.path.join(plugins, kind, name))

    bin_dir = os.path.join(directory, "bin")
    os.makedirs(bin_dir)
    # A copy, not a link: Qt finds qt.conf beside the file the process runs.
    copy = shutil.copy2(program, bin_dir)
    with open(os.path.join(bin_dir, "qt.conf"), "w", encoding="utf-8") as f:
        f.write(f"[Paths]\nPrefix={directory}\nPlugins=plugins\n")
    return copy
