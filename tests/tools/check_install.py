#!/usr/bin/env python3
"""Checks what `make install` puts in place, staged in a temporary DESTDIR.

    check_install.py BUILD_DIR VERSION

Installs the build under a temporary DESTDIR with the prefix /usr and checks: the program,
the desktop entry, the MIME type, the AppStream metainfo file (its id, launchable, MIME
type, content rating and a release of VERSION), and the icon as a scalable SVG and as a
PNG of each usual size, for the application and for its document type. When
appstreamcli is installed the metainfo file must validate with it (and the desktop entry
with desktop-file-validate, when that is installed); otherwise the script says so.
Exits 0 when everything holds, 1 with the reasons otherwise.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "com.orvane.keymora"
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_metainfo(path, version, problems):
    root = ET.parse(path).getroot()
    expected = {
        "id": APP_ID,
        "name": "Keymora",
        "launchable": "keymora.desktop",
        "provides/mediatype": "application/x-keymora",
    }
    for tag, value in expected.items():
        node = root.find(tag)
        if node is None or (node.text or "").strip() != value:
            problems.append("metainfo: %s is not %r" % (tag, value))
    for tag in ("summary", "description", "content_rating"):
        if root.find(tag) is None:
            problems.append("metainfo: no %s" % tag)
    if root.get("type") != "desktop-application":
        problems.append("metainfo: not a desktop application")
    versions = [r.get("version") for r in root.findall("releases/release")]
    if version not in versions:
        problems.append("metainfo: no release %s (releases: %s)" % (version, versions))


def run_tool(name, args, problems, notes):
    tool = shutil.which(name)
    if not tool:
        notes.append("%s is not installed: not run" % name)
        return
    result = subprocess.run([tool] + args, capture_output=True, text=True)
    if result.returncode != 0:
        problems.append("%s %s failed:\n%s%s" % (name, " ".join(args), result.stdout, result.stderr))


def main():
    build_dir, version = sys.argv[1], sys.argv[2]
    problems, notes = [], []
    with tempfile.TemporaryDirectory() as stage:
        env = dict(os.environ, DESTDIR=stage)
        result = subprocess.run(["cmake", "--install", build_dir, "--prefix", "/usr"], env=env,
                                capture_output=True, text=True)
        if result.returncode != 0:
            print("install failed:\n" + result.stdout + result.stderr)
            return 1
        share = os.path.join(stage, "usr", "share")
        metainfo = os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")
        desktop = os.path.join(share, "applications", "keymora.desktop")
        for path in (os.path.join(stage, "usr", "bin", "keymora"), desktop, metainfo,
                     os.path.join(share, "mime", "packages", "keymora.xml")):
            if not os.path.isfile(path):
                problems.append("missing: " + os.path.relpath(path, stage))
        icons = os.path.join(share, "icons", "hicolor")
        for context, name in (("apps", "keymora"), ("mimetypes", "application-x-keymora")):
            svg = os.path.join(icons, "scalable", context, name + ".svg")
            if not os.path.isfile(svg):
                problems.append("missing: " + os.path.relpath(svg, stage))
            else:
                try:
                    if not ET.parse(svg).getroot().tag.endswith("svg"):
                        problems.append("not an SVG drawing: " + svg)
                except ET.ParseError as error:
                    problems.append("%s: %s" % (svg, error))
            for size in PNG_SIZES:
                png = os.path.join(icons, "%dx%d" % (size, size), context, name + ".png")
                if not os.path.isfile(png):
                    problems.append("missing: " + os.path.relpath(png, stage))
                elif png_size(png) != (size, size):
                    problems.append("%s is %s, not %dx%d" % (png, png_size(png), size, size))
        if os.path.isfile(metainfo):
            check_metainfo(metainfo, version, problems)
            run_tool("appstreamcli", ["validate", "--no-net", metainfo], problems, notes)
        if os.path.isfile(desktop):
            run_tool("desktop-file-validate", [desktop], problems, notes)
    for note in notes:
        print(note)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
