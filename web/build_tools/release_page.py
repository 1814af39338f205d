#!/usr/bin/env python3
"""Lays out the page for a static host from the staged files of one build:

    OUT/index.html                the only file a host must never cache
    OUT/sw.js                     the service worker, named after nothing
    OUT/v/RELEASE/...             every other file, RELEASE being a hash
                                  of all of them together

The module's JavaScript and its WebAssembly therefore always come from the
same build: a browser or proxy that kept an older file keeps it under the
older release's name, which the new index.html no longer asks for.
index.html carries the sentence for a browser that cannot run the page, in
both languages, for as long as the page's script has not replaced it.

usage: release_page.py STAGE_DIR TEMPLATE_DIR TEXTS_JSON OUT_DIR
"""
import hashlib
import html
import json
import os
import shutil
import sys

RELEASES = "v"
# Files of the template folder that are filled in, not copied into the release.
TEMPLATES = ("index.html", "sw.js")


def staged_files(stage):
    names = []
    for folder, _, files in os.walk(stage):
        for name in files:
            names.append(os.path.relpath(os.path.join(folder, name), stage).replace(os.sep, "/"))
    return sorted(names)


def release_name(stage, names, templates):
    digest = hashlib.sha256()
    for name in names:
        digest.update(name.encode() + b"\0")
        with open(os.path.join(stage, name), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    for name in TEMPLATES:
        with open(os.path.join(templates, name), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    return digest.hexdigest()[:16]


def fill(template, values):
    for key, value in values.items():
        template = template.replace("@%s@" % key, value)
    return template


def text(texts, language, key):
    return html.escape(texts[language][key].replace("\r\n", "\n"))


def write(path, body):
    staged = path + ".new"
    with open(staged, "w", encoding="utf-8") as f:
        f.write(body)
    os.replace(staged, path)


def main(stage, templates, texts_path, out):
    texts = json.load(open(texts_path, encoding="utf-8"))
    names = staged_files(stage)
    release = release_name(stage, names, templates)
    base = "%s/%s/" % (RELEASES, release)

    folder = os.path.join(out, RELEASES, release)
    if not os.path.isdir(folder):
        staging = folder + ".new"
        shutil.rmtree(staging, ignore_errors=True)
        for name in names:
            os.makedirs(os.path.dirname(os.path.join(staging, name)), exist_ok=True)
            shutil.copyfile(os.path.join(stage, name), os.path.join(staging, name))
        os.replace(staging, folder)
    # Only this build's release: the folder is what a host serves.
    for old in os.listdir(os.path.join(out, RELEASES)):
        if old != release:
            shutil.rmtree(os.path.join(out, RELEASES, old))
    for old in os.listdir(out):
        if old not in (RELEASES,) + TEMPLATES:
            path = os.path.join(out, old)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)

    read = lambda name: open(os.path.join(templates, name), encoding="utf-8").read()  # noqa: E731
    write(os.path.join(out, "index.html"), fill(read("index.html"), {
        "RELEASE": base,
        "TITLE_JA": text(texts, "ja", "title"),
        "UNSUPPORTED_JA": text(texts, "ja", "unsupported"),
        "UNSUPPORTED_EN": text(texts, "en", "unsupported"),
    }))
    kept = ["./"] + [base + name for name in names]
    write(os.path.join(out, "sw.js"), fill(read("sw.js"), {
        "RELEASE": release,
        "FILES": json.dumps(kept, indent=2),
    }))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
