"""The plug-in's parameters as an LV2 host reads them: the control input
ports of its bundle's description, in index order, without the ports a
host drives itself (those with a designation: enabled, free-wheeling).
So the host tests count and name the parameters from what the plug-in
declares, not from a list of their own.

Usage: lv2_ports.py BUNDLE_FOLDER names        the names, a line each
       lv2_ports.py BUNDLE_FOLDER defaults     name=default, a line each
       lv2_ports.py BUNDLE_FOLDER sliders [SYMBOL=VALUE ...]
           the share of its range at which each number parameter (neither
           a switch, nor whole numbers, nor choices) stands: at its default,
           or at the value given for its symbol"""
import glob
import os
import re
import subprocess
import sys

LV2 = "http://lv2plug.in/ns/lv2core#"
TRIPLE = re.compile(r'^(\S+) <([^>]+)> (.+) \.$')


def triples(bundle_folder):
    for ttl in glob.glob(os.path.join(bundle_folder, "*.lv2", "dsp.ttl")):
        text = subprocess.run(["sordi", ttl], check=True, capture_output=True, text=True).stdout
        for line in text.splitlines():
            match = TRIPLE.match(line)
            if match:
                yield match.groups()


def literal(value):
    return value.split('"')[1] if value.startswith('"') else value.strip("<>")


def parameters(bundle_folder):
    ports = {}
    for subject, predicate, value in triples(bundle_folder):
        if predicate.startswith(LV2) and subject.startswith("_:"):
            ports.setdefault(subject, {}).setdefault(predicate[len(LV2):], []).append(literal(value))
    controls = [p for p in ports.values()
                if "symbol" in p and "default" in p and "designation" not in p]
    found = []
    for p in sorted(controls, key=lambda p: int(p["index"][0])):
        properties = {v.rsplit("#", 1)[-1] for v in p.get("portProperty", [])}
        found.append({
            "symbol": p["symbol"][0], "name": p["name"][0], "default": float(p["default"][0]),
            "minimum": float(p["minimum"][0]), "maximum": float(p["maximum"][0]),
            "number": not properties & {"toggled", "integer", "enumeration"},
        })
    return found


def main():
    bundle_folder, what, given = sys.argv[1], sys.argv[2], dict(a.split("=") for a in sys.argv[3:])
    found = parameters(bundle_folder)
    if not found:
        sys.exit(f"no parameters in the bundles of {bundle_folder}")
    for p in found:
        if what == "names":
            print(p["name"])
        elif what == "defaults":
            print(f'{p["name"]}={p["default"]:g}')
        elif what == "sliders" and p["number"]:
            value = float(given.get(p["symbol"], p["default"]))
            print(f'{(value - p["minimum"]) / (p["maximum"] - p["minimum"]):.4g}')


if __name__ == "__main__":
    main()
