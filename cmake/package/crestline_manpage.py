#!/usr/bin/env python3
"""Writes the manual page crestline(1) from the tool's own help.

    crestline_manpage.py --tool BUILT_TOOL --date YYYY-MM-DD --out crestline.1

The page is made of what the built tool prints, so it never drifts from it:
`crestline --version` gives the version in the page's footer, `crestline
--help` the command list, the top-level options and the prose, and
`crestline <command> --help` each command's own usage. A command that does
not answer `--help` has its usage taken from the usage lines of `crestline
help` (with a note; `tests/package/check_manpage.sh` fails on that once the
tool's help has a commands section). The tool runs with argv[0] "crestline",
so no build path shows in the page.
"""

import argparse
import re
import subprocess
import sys
import textwrap

PROGRAM = "crestline"
SUMMARY = "command-line host for the Crestline VST3 plug-in"
INTRO = (
    "crestline loads a VST3 module through its published entry point only, as a "
    "digital audio workstation does, and drives it from the command line: it lists "
    "the module's classes and parameters, renders audio files through it, reads and "
    "writes its state and preset files, measures its aliasing and frequency response, "
    "and takes pictures of its editor."
)
SEE_ALSO = [("Xvfb", "1")]

# A section header of the help: "Subcommands:", "Options:" ...
HEADER = re.compile(r"^([A-Za-z][A-Za-z ]*):\s*$")
# A usage line that names a command ("  crestline info [--json] BUNDLE") or
# an option ("  crestline --version"): indented, or after "usage:".
USAGE_START = r"^(?:\s+|\s*usage:\s*)" + PROGRAM + r"\s+"
USAGE_COMMAND = re.compile(USAGE_START + r"([a-z][a-z0-9-]*)\b", re.I)
USAGE_OPTION = re.compile(USAGE_START + r"(-[-\w]+)", re.I)


def run(tool, *args):
    """Exit status and standard output of the tool run as `crestline ARGS`."""
    done = subprocess.run(
        [PROGRAM, *args], executable=tool, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        text=True, check=False, timeout=60)
    return done.returncode, done.stdout


def blocks(text):
    """The help split at its blank lines, each block a list of lines."""
    out, cur = [], []
    for line in text.rstrip().splitlines():
        if line.strip():
            cur.append(line.rstrip())
        elif cur:
            out.append(cur)
            cur = []
    if cur:
        out.append(cur)
    return out


def split_prose(lines):
    """A block's leading text lines as one paragraph, and the lines from its
    first usage line on."""
    for i, line in enumerate(lines):
        if re.match(r"^\s*usage:", line, re.I) or USAGE_COMMAND.match(line) or \
                USAGE_OPTION.match(line):
            return " ".join(l.strip() for l in lines[:i]), lines[i:]
    return " ".join(l.strip() for l in lines), []


def entries(lines):
    """(name, description) of the items of a section: its least indented
    lines start an item, deeper ones continue the one before."""
    indent = min(len(l) - len(l.lstrip()) for l in lines)
    items = []
    for line in lines:
        if len(line) - len(line.lstrip()) == indent:
            name, _, desc = line.strip().partition("  ")
            items.append([name.strip(), desc.strip()])
        elif items:
            items[-1][1] = (items[-1][1] + " " + line.strip()).strip()
    return items


class Help:
    """What `crestline --help` says: commands, options, prose, usage."""

    def __init__(self, text):
        self.commands = []  # (name, description)
        self.options = []  # (name, description)
        self.prose = []  # paragraphs
        self.usage = []  # the legacy usage block's lines
        for block in blocks(text):
            header = HEADER.match(block[0])
            if header and len(block) > 1 and header.group(1).lower() != "usage":
                name = header.group(1).lower()
                if name.endswith("commands"):
                    self.commands += [tuple(e) for e in entries(block[1:])]
                elif name.endswith("options"):
                    self.options += [tuple(e) for e in entries(block[1:])]
                continue
            prose, usage = split_prose(block)
            if prose:
                self.prose.append(prose)
            self.usage += usage
        if not self.commands:  # a usage list: "crestline <command> ..." lines
            for line in self.usage:
                m = USAGE_COMMAND.match(line)
                if m and m.group(1) not in [c for c, _ in self.commands]:
                    self.commands.append((m.group(1), ""))
        if not self.options:
            for line in self.usage:
                m = USAGE_OPTION.match(line)
                if m:
                    self.options.append((m.group(1), ""))

    def legacy_usage(self, command):
        """The usage lines of `command` in a usage list, with their
        continuation lines."""
        out, inside = [], False
        for line in self.usage:
            m = USAGE_COMMAND.match(line) or USAGE_OPTION.match(line)
            if m:
                inside = m.group(1) == command
            if inside:
                out.append(re.sub(r"^\s*usage:\s*", "  ", line, flags=re.I))
        return "\n".join(out)


def escape(text, literal=False):
    """Roff text: backslashes kept, no line read as a request, and in
    literal text every hyphen a minus sign (copied commands still run)."""
    text = text.replace("\\", "\\e")
    text = text.replace("-", "\\-") if literal else re.sub(r"(?<![\w])-", r"\\-", text)
    return "\n".join("\\&" + l if l.startswith((".", "'")) else l for l in text.split("\n"))


def literal(text):
    text = textwrap.dedent(text).strip("\n")
    return ".PP\n.nf\n.RS 4\n" + escape(text, literal=True) + "\n.RE\n.fi\n"


def page(help_, usages, version, date):
    p = PROGRAM
    out = [
        '.TH %s 1 "%s" "%s %s" "User Commands"' % (p.upper(), date, p, version),
        ".SH NAME",
        "%s \\- %s" % (p, escape(SUMMARY)),
        ".SH SYNOPSIS",
        ".B %s\n.I command\n.RI [ options ]" % p,
        ".br",
        ".B %s\n.I command\n.B \\-\\-help" % p,
        ".br",
        ".B %s\n.B \\-\\-help\n|\n.B \\-\\-version" % p,
        ".SH DESCRIPTION",
        escape(INTRO),
    ]
    for para in help_.prose:
        out += [".PP", escape(para)]
    out.append(".SH COMMANDS")
    for name, desc in help_.commands:
        out += [".SS %s %s" % (p, escape(name))]
        text = usages[name].strip("\n").splitlines()
        lead, rest = split_prose(text)
        if lead or desc:
            out.append(escape(lead or desc))
        out.append(literal("\n".join(rest if rest else text)).rstrip("\n"))
    out.append(".SH OPTIONS")
    for name, desc in help_.options:
        out += [".TP", ".B " + escape(name, literal=True).replace(",", ", ")]
        out.append(escape(desc) if desc else "")
    out.append(".SH SEE ALSO")
    out.append(",\n".join(".BR %s (%s)" % s for s in SEE_ALSO))
    return "\n".join(l for l in out if l != "") + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", required=True)
    ap.add_argument("--date", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()

    status, version = run(a.tool, "--version")
    version = version.strip().rpartition(" ")[2]
    if status != 0 or not version:
        sys.exit("crestline_manpage: `crestline --version` failed (exit %d)" % status)
    status, text = run(a.tool, "--help")
    if status != 0 or not text.strip():
        sys.exit("crestline_manpage: `crestline --help` failed (exit %d)" % status)
    help_ = Help(text)
    if not help_.commands:
        sys.exit("crestline_manpage: `crestline --help` lists no command:\n" + text)

    usages = {}
    fallback = None
    for name, _ in help_.commands:
        status, text = run(a.tool, name, "--help")
        if status == 0 and text.strip():
            usages[name] = text
            continue
        if fallback is None:
            fallback = Help(run(a.tool, "help")[1])
        usages[name] = fallback.legacy_usage(name) or help_.legacy_usage(name)
        print("crestline_manpage: `crestline %s --help` failed; its usage is taken from "
              "`crestline help`" % name, file=sys.stderr)
        if not usages[name]:
            sys.exit("crestline_manpage: no usage for the command %s" % name)

    with open(a.out, "w", encoding="utf-8") as f:
        f.write(page(help_, usages, version, a.date))


if __name__ == "__main__":
    main()
