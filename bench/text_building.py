# Long texts built piece by piece: a StringIO written in small pieces, the repr of long
# containers, and a JSON document written out.
import io
import json


def run():
    out = io.StringIO()
    for i in range(40000):
        out.write("line %d\n" % i)
    text = out.getvalue()
    table = {"k%d" % i: [i, i * 2, "v%d" % i] for i in range(4000)}
    listing = repr(list(range(50000)))
    document = json.dumps(table)
    return len(text), len(listing), len(repr(table)), len(document)


print(run())
