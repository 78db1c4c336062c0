#!/usr/bin/env python3
"""The UI descriptions' port notifications against the plug-ins' ports.

    check_notifications.py BUNDLE      (the built Crestline.lv2)

Every ui:portNotification of crestline_ui.ttl must name, by lv2:symbol, a
control output port of its ui:plugin (the port protocol sends control inputs
to a UI anyway), and every control output port of a plug-in whose UI is
described there must be notified: otherwise a host sends the UI no meter
values and the lamps stay dark. Reads the Turtle files with sordi (serd)."""
import pathlib
import re
import subprocess
import sys

LV2 = "http://lv2plug.in/ns/lv2core#"
UI = "http://lv2plug.in/ns/extensions/ui#"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
TRIPLE = re.compile(r'^(\S+) <([^>]*)> (.*) \.$')


def triples(path):
    out = subprocess.run(["sordi", str(path)], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        m = TRIPLE.match(line)
        if m:
            subject, predicate, obj = m.groups()
            # Blank nodes are per file: name them after it.
            if subject.startswith("_:"):
                subject = f"{path.name}#{subject}"
            if obj.startswith("_:"):
                obj = f"{path.name}#{obj}"
            yield subject, predicate, obj.strip()


def main():
    bundle = pathlib.Path(sys.argv[1])
    graph = [t for ttl in sorted(bundle.glob("*.ttl")) for t in triples(ttl)]
    def objects(s, p):
        return [o for (s2, p2, o) in graph if s2 == s and p2 == p]

    def literal(o):
        return o[1:-1] if o.startswith('"') else o

    ui_file = [t for t in triples(bundle / "crestline_ui.ttl")]
    uis = sorted({s for (s, p, o) in ui_file if p == RDF_TYPE and o == f"<{UI}X11UI>"})
    failures = 0
    if not uis:
        print("FAIL: crestline_ui.ttl describes no X11 UI")
        return 1
    for ui in uis:
        before = failures
        notified = {}
        for n in objects(ui, UI + "portNotification"):
            plugin = objects(n, UI + "plugin")
            symbol = objects(n, LV2 + "symbol")
            protocol = objects(n, UI + "protocol")
            if len(plugin) != 1 or len(symbol) != 1 or protocol != [f"<{UI}floatProtocol>"]:
                print(f"FAIL: {ui}: a notification without one plug-in, one symbol and the float protocol")
                failures += 1
                continue
            notified.setdefault(plugin[0], set()).add(literal(symbol[0]))
        # The plug-in this UI belongs to (its ui:ui), and its control outputs.
        owners = sorted({s for (s, p, o) in graph if p == UI + "ui" and o == ui})
        if len(owners) != 1:
            print(f"FAIL: {ui}: {len(owners)} plug-ins name it as their ui:ui")
            failures += 1
            continue
        plugin = owners[0]
        outputs = set()
        for port in objects(plugin, LV2 + "port"):
            kinds = objects(port, RDF_TYPE)
            if f"<{LV2}OutputPort>" in kinds and f"<{LV2}ControlPort>" in kinds:
                outputs.update(literal(s) for s in objects(port, LV2 + "symbol"))
        for other in set(notified) - {plugin}:
            print(f"FAIL: {ui}: notifications for another plug-in {other}")
            failures += 1
        mine = notified.get(plugin, set())
        for symbol in sorted(mine - outputs):
            print(f"FAIL: {ui}: notifies \"{symbol}\", no control output of {plugin}")
            failures += 1
        for symbol in sorted(outputs - mine):
            print(f"FAIL: {ui}: the control output \"{symbol}\" of {plugin} is not notified")
            failures += 1
        if failures == before:
            print(f"PASS: {ui}: notified of {sorted(mine) or 'nothing'}, the outputs of {plugin}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
