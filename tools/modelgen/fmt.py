# Writes object descriptions as readable JSON: one component per line, short lists inline.
import json


def num(x):
    if isinstance(x, bool):
        return "true" if x else "false"
    if isinstance(x, int):
        return str(x)
    if isinstance(x, float):
        r = round(x, 4)
        if r == int(r):
            return str(int(r))
        s = ("%.4f" % r).rstrip("0").rstrip(".")
        return s if s not in ("-0",) else "0"
    return json.dumps(x)


def inline(v):
    if isinstance(v, dict):
        return "{ " + ", ".join(json.dumps(k) + ": " + inline(x) for k, x in v.items()) + " }"
    if isinstance(v, list):
        return "[" + ", ".join(inline(x) for x in v) + "]"
    return num(v)


def obj(o, ind=0):
    pad = "  " * ind
    lines = [pad + "{"]
    items = list(o.items())
    out = []
    for k, v in items:
        key = pad + "  " + json.dumps(k) + ": "
        if k == "components":
            body = ",\n".join(pad + "    " + inline(c) for c in v)
            out.append(key + "[\n" + body + "\n" + pad + "  ]")
        elif k == "children" or k == "objects":
            body = ",\n".join(obj(c, ind + 2) for c in v)
            out.append(key + "[\n" + body + "\n" + pad + "  ]")
        else:
            out.append(key + inline(v))
    lines.append(",\n".join(out))
    lines.append(pad + "}")
    return "\n".join(lines)
