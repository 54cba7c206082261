"""Writes a saved LV2 state folder (manifest.ttl, state.ttl) as an LV2 host
saves one: the plug-in state as the framework's LV2 wrapper stores it (the
state's bytes in the framework's own base-64 text, "size.digits", six bits a
digit, lowest bit first, under the plug-in's StateString key) and the
control ports' values, which are the state's parameters (Bypass is the
host's enabled port, on).
Usage: lv2_state_folder.py STATE.bin URI FOLDER"""
import os
import re
import sys

state, uri, folder = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(state, "rb").read()
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
digits = []
for i in range((len(data) * 8 + 5) // 6):
    value = 0
    for bit in range(6):
        position = i * 6 + bit
        if position // 8 < len(data) and data[position // 8] >> (position % 8) & 1:
            value |= 1 << bit
    digits.append(alphabet[value])
text = f"{len(data)}." + "".join(digits)

prefixes = """@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
"""
os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "manifest.ttl"), "w") as manifest:
    manifest.write(prefixes + f"<state.ttl> a pset:Preset ; lv2:appliesTo <{uri}> ; rdfs:seeAlso <state.ttl> .\n")
values = {m.group(1).decode(): float(m.group(2)) for m in re.finditer(rb'<PARAM id="(\w+)" value="([^"]+)"', data)}
values.pop("bypass", None)
ports = " , ".join(f'[ lv2:symbol "{symbol}" ; pset:value {value!r} ]' for symbol, value in values.items())
with open(os.path.join(folder, "state.ttl"), "w") as saved:
    saved.write(prefixes + f'<> a pset:Preset ; lv2:appliesTo <{uri}> ;\n  lv2:port [ lv2:symbol "enabled" ; pset:value 1.0 ] , {ports} ;\n'
                f'  state:state [ <{uri}:StateString> "{text}" ] .\n')
