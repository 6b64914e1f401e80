#!/usr/bin/env python3
"""The control-struct generator refuses templates the code could not address safely, and
writes the struct a good template describes.

    dialog_templates_test.py GENERATOR
"""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

GENERATOR = sys.argv[1]


def template(*controls):
    return {"id": 200, "name": "test page", "width": 10, "height": 10, "controls": list(controls)}


def run(layout):
    with tempfile.TemporaryDirectory() as folder:
        source = Path(folder) / "200.json"
        source.write_text(json.dumps(layout), encoding="utf-8")
        out = Path(folder) / "out"
        result = subprocess.run([sys.executable, GENERATOR, str(out), str(source)],
                                capture_output=True, text=True, check=False)
        header = out / "test_page_controls.h"
        ids = out / "dialog_control_ids.h"
        texts = (header.read_text(), ids.read_text()) if result.returncode == 0 else ("", "")
        return result, texts


BUTTON = {"id": 1, "name": "Ok", "kind": "button"}
REFUSED = [
    ("an addressed control without a name", template({"id": 5, "kind": "button"}),
     "has an id but no name"),
    ("a name on a control without an id", template({"id": -1, "name": "Label", "kind": "label"}),
     "has a name but no id"),
    ("a name that is no C++ name", template({"id": 5, "name": "ok button", "kind": "button"}),
     "is not a C++ name"),
    ("a name that clashes with the template id", template({"id": 5, "name": "Template",
                                                            "kind": "button"}),
     "is not a C++ name"),
    ("two controls of one name", template(BUTTON, dict(BUTTON, id=2)), "is listed twice"),
    ("two controls of one id", template(BUTTON, dict(BUTTON, name="Other")), "is listed twice"),
    ("a kind without a widget class", template({"id": 5, "name": "Dial", "kind": "dial"}),
     "has no widget class"),
    ("a custom class without its header",
     template({"id": 5, "name": "Graph", "kind": "custom", "class": "CGraph"}), "no header"),
    ("a template without a name", {"id": 200, "controls": []}, "has no 'name'"),
]

failures = []
for why, layout, message in REFUSED:
    result, _ = run(layout)
    if result.returncode == 0 or message not in result.stderr:
        failures.append(f"{why}: exit {result.returncode}, {result.stderr.strip()!r}")

result, (header, ids) = run(template(
    {"id": -1, "kind": "label", "text": "not addressed"},
    {"id": 7, "name": "Comment", "kind": "edit", "multiline": True},
    {"id": 8, "name": "Amount", "kind": "edit"},
    {"id": 9, "name": "Graph", "kind": "custom", "class": "CGraph", "header": "editors/graph.h"},
    {"id": 10, "name": "Arrows", "kind": "spin"}))
expected_header = [
    "struct TestPage {",
    "static constexpr int TemplateId = ids::TestPage::Template;",
    "QPlainTextEdit* Comment = nullptr;",
    "QLineEdit* Amount = nullptr;",
    "CGraph* Graph = nullptr;",
    "UpDownControl* Arrows = nullptr;",
    '#include "editors/graph.h"',
    "#include <QPlainTextEdit>",
    'Graph = CheckedControl<CGraph>(controls, TemplateId, ids::TestPage::Graph, "Graph");',
]
expected_ids = ["namespace TestPage {", "inline constexpr int Template = 200;",
                "inline constexpr int Comment = 7;", "inline constexpr int Arrows = 10;"]
if result.returncode != 0:
    failures.append(f"a good template was refused: {result.stderr.strip()!r}")
else:
    failures += [f"the struct lacks {line!r}" for line in expected_header if line not in header]
    failures += [f"the ids lack {line!r}" for line in expected_ids if line not in ids]
    if "not addressed" in header or header.count("= nullptr;") != 4:
        failures.append("the struct holds other members than the four named controls")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
