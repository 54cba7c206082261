# Corrects the description the framework writes into the LV2 bundle, so that
# lv2_validate accepts it and strict hosts read it as written. Run after the
# framework's own step:  cmake -DBUNDLE=<path to Vantrel.lv2> -P <this file>
#
# - Port properties (enumeration, toggled) are defined for ports only; the
#   framework puts them on parameters too. Parameters keep their ranges,
#   defaults, labels and scale points.
# - The plug-in is also a doap:Project, the class its maintainer and release
#   belong to; the maintainer's empty mail address is left out (hosts showed
#   it as the bundle's own file).
# - The framework's program property, used by its default preset, is given
#   a definition and a label.
# - The editor's description names ui:noUserResize as extension data and
#   the options interface as a feature: neither is what it claims, and
#   neither is asked for that way.
# - Hosts show the description: what the plug-in does.

if (NOT BUNDLE)
    message (FATAL_ERROR "BUNDLE is not set")
endif ()

set (description
    "Makes a sound thinner: takes away low-mid weight and the fill between partials and overtones above a tracked fundamental, and can undo soft clipping.")

# Each replacement is a quoted argument: CMake splits lists at semicolons,
# which end every Turtle statement, but never a quoted argument.
file (READ "${BUNDLE}/dsp.ttl" dsp)
string (REGEX REPLACE "\n\tlv2:portProperty lv2:enumeration[^\n]*" "" dsp "${dsp}")
string (REPLACE "\ta lv2:Plugin ;" "\ta lv2:Plugin , doap:Project ;" dsp "${dsp}")
string (REGEX REPLACE "\tdoap:description \"[^\"\n]*\"" "\tdoap:description \"${description}\"" dsp "${dsp}")
string (REPLACE "\n\t\tfoaf:mbox <> ;" "" dsp "${dsp}")
string (REGEX REPLACE "\n<([^>\n]*)>\n\tui:ui"
        "\n<\\1:Program>\n\ta rdf:Property ;\n\trdfs:label \"Program\" ;\n\trdfs:range xsd:int .\n\n<\\1>\n\tui:ui" dsp "${dsp}")
file (WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file (READ "${BUNDLE}/ui.ttl" ui)
string (REPLACE "\n\t\tui:noUserResize ," "" ui "${ui}")
string (REPLACE "\n\t\topts:interface ,\n\t\topts:options ;" "\n\t\topts:options ;" ui "${ui}")
file (WRITE "${BUNDLE}/ui.ttl" "${ui}")
