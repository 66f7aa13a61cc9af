"""Reads an SVG the report wrote and prints one line per stroked path:
its stroke colour, its dash (if any), the number of its subpaths and the
distinct x coordinates (rounded to 0.1) of its points, as
"COLOUR dashed=0|1 moves=N xs=X,X,..." Exits 1 when the file is not
well-formed XML."""
import re
import sys
import xml.etree.ElementTree as ET

try:
    root = ET.parse(sys.argv[1]).getroot()
except ET.ParseError as error:
    print(f"not XML: {error}", file=sys.stderr)
    sys.exit(1)
for element in root.iter():
    if not element.tag.endswith("path") or "d" not in element.attrib:
        continue
    style = element.get("style", "")
    stroke = re.search(r"stroke:(rgb\([^)]*\))", style)
    if not stroke:
        continue
    numbers = re.findall(r"([ML])\s*(-?[\d.]+)\s+(-?[\d.]+)", element.get("d"))
    moves = sum(1 for n in numbers if n[0] == "M")
    xs = sorted({round(float(n[1]), 1) for n in numbers})
    dashed = 1 if "stroke-dasharray" in style else 0
    print(f"{stroke.group(1)} dashed={dashed} moves={moves} xs={','.join(str(x) for x in xs)}")
