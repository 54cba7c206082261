"""Writes a saved LV2 state folder (manifest.ttl, state.ttl) that holds a
plug-in state as the framework's LV2 wrapper stores it: the state's bytes in
the framework's own base-64 text ("size.digits", six bits a digit, lowest
bit first) under the plug-in's StateString key.
Usage: lv2_state_folder.py STATE.bin URI FOLDER"""
import os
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
with open(os.path.join(folder, "state.ttl"), "w") as saved:
    saved.write(prefixes + f'<> a pset:Preset ; lv2:appliesTo <{uri}> ;\n  state:state [ <{uri}:StateString> "{text}" ] .\n')
