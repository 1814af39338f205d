"""The table of ways a real printer may behave (printer_behaviours.json),
for every simulator and test that plays a printer."""
import json
import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "printer_behaviours.json")
MOMENTS = ("check", "transfer", "wait")
KINDS = ("second", "swap")


def load():
    with open(TABLE, encoding="utf-8") as f:
        rows = json.load(f)["behaviours"]
    table = {}
    for row in rows:
        if row["name"] in table:
            raise ValueError("printer behaviour %s is in the table twice" % row["name"])
        arrival = row.get("arrival")
        if arrival and (arrival["when"] not in MOMENTS or arrival["kind"] not in KINDS):
            raise ValueError("printer behaviour %s: unknown arrival %r" % (row["name"], arrival))
        table[row["name"]] = row
    return table


BEHAVIOURS = load()


def behaviour(name):
    try:
        return BEHAVIOURS[name]
    except KeyError:
        raise KeyError("no printer behaviour %r in %s" % (name, TABLE)) from None


def names(prefix=""):
    """The rows whose names start with prefix, in the table's order."""
    return [name for name in BEHAVIOURS if name.startswith(prefix)]
