"""The table of ways a real printer may behave (printer_behaviours.json),
for every simulator and test that plays a printer."""
import json
import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "printer_behaviours.json")
MOMENTS = ("check", "transfer", "wait")
KINDS = ("second", "swap")


def load():
    """The defaults (a real printer's ways where a row does not say
    otherwise) and the rows by name, each row's printer over the defaults."""
    with open(TABLE, encoding="utf-8") as f:
        document = json.load(f)
    defaults = document["defaults"]
    table = {}
    for row in document["behaviours"]:
        if row["name"] in table:
            raise ValueError("printer behaviour %s is in the table twice" % row["name"])
        arrival = row.get("arrival")
        if arrival and (arrival["when"] not in MOMENTS or arrival["kind"] not in KINDS):
            raise ValueError("printer behaviour %s: unknown arrival %r" % (row["name"], arrival))
        table[row["name"]] = dict(row, printer={**defaults, **row.get("printer", {})})
    return defaults, table


# An arriving printer is a real one too: it takes the defaults.
DEFAULTS, BEHAVIOURS = load()


def behaviour(name):
    try:
        return BEHAVIOURS[name]
    except KeyError:
        raise KeyError("no printer behaviour %r in %s" % (name, TABLE)) from None


def fields(name):
    """A row as a simulator's printer fields: the printer's own, over the
    defaults, and its arrival (None: no other printer comes)."""
    row = behaviour(name)
    return dict(row["printer"], arrival=row.get("arrival"))


def names(prefix=""):
    """The rows whose names start with prefix, in the table's order."""
    return [name for name in BEHAVIOURS if name.startswith(prefix)]
