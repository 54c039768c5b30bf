"""What the Windows tests read from a PE image (.exe) without running it: the
COFF header's link time and symbol table, the section names, the DLLs it
imports, the debug directory, and the resources; and the images of a .ico
file."""

import struct

RT_ICON = 3
RT_GROUP_ICON = 14
IMPORT_DIRECTORY = 1  # indices in the optional header's data directories
DEBUG_DIRECTORY = 6
RESOURCE_DIRECTORY = 2


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        if self.data[:2] != b"MZ":
            raise ValueError(f"{path}: not an MZ image")
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE header")
        (_, sections, self.timestamp, self.symbol_table, self.symbol_count, optional_size,
         _) = struct.unpack_from("<HHIIIHH", self.data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)  # PE32+ or PE32
        count = struct.unpack_from("<I", self.data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i) for i in range(count)]
        self.sections = []
        for i in range(sections):
            entry = optional + optional_size + 40 * i
            name = self.data[entry:entry + 8].rstrip(b"\0").decode("latin-1")
            size, address, raw_size, raw = struct.unpack_from("<IIII", self.data, entry + 8)
            self.sections.append((name, address, max(size, raw_size), raw))

    def directory(self, index):
        """(RVA, size) of a data directory; (0, 0) when there is none."""
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for _, address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"RVA 0x{rva:x} in no section")

    def imports(self):
        """The names of the DLLs the import directory names, in its order:
        those the loader maps before the program runs (delay-loaded ones
        are not among them)."""
        rva, size = self.directory(IMPORT_DIRECTORY)
        names = []
        at = self.offset(rva) if size else None
        while at is not None:
            name_rva, first_thunk = struct.unpack_from("<II", self.data, at + 12)
            if not name_rva and not first_thunk:
                break
            start = self.offset(name_rva)
            names.append(self.data[start:self.data.index(b"\0", start)].decode("latin-1"))
            at += 20
        return names

    def resources(self):
        """{(type, name): bytes} of every resource, its first language; a
        type or name is a number or a string."""
        rva, size = self.directory(RESOURCE_DIRECTORY)
        if not size:
            return {}
        base = self.offset(rva)

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                if key & 0x80000000:
                    where = base + (key & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, where)[0]
                    key = self.data[where + 2:where + 2 + 2 * length].decode("utf-16-le")
                yield key, target

        found = {}
        for kind, names in entries(0):
            for name, languages in entries(names & 0x7FFFFFFF):
                _, leaf = next(entries(languages & 0x7FFFFFFF))
                data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                start = self.offset(data_rva)
                found[(kind, name)] = self.data[start:start + data_size]
        return found

    def icon_groups(self):
        """Each icon group as [(width, height, bits per pixel, image bytes)],
        by the group's name."""
        resources = self.resources()
        groups = {}
        for (kind, name), blob in resources.items():
            if kind != RT_GROUP_ICON:
                continue
            count = struct.unpack_from("<H", blob, 4)[0]
            images = []
            for i in range(count):
                width, height, _, _, _, bits, _, number = struct.unpack_from("<BBBBHHIH", blob, 6 + 14 * i)
                images.append((width or 256, height or 256, bits, resources.get((RT_ICON, number))))
            groups[name] = images
        return groups


def ico_images(path):
    """The images of a .ico file as [(width, height, bits per pixel, bytes)]."""
    with open(path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError(f"{path}: not an icon file")
    images = []
    for i in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((width or 256, height or 256, bits, data[offset:offset + size]))
    return images
