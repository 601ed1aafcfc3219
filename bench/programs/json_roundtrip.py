# A JSON round trip: a document of records (texts with escapes, integers, exact fractions,
# booleans, nulls, nested lists and objects) is written compactly and indented, read back and
# compared with the original, many times over. The texts' lengths and a checksum are checked.
import json
import sys

WORDS = ("alpha", "beta", "gamma", "delta", "tab\there", "quote\"d", "back\\slash", "new\nline", "", "x" * 40)


def make_document(records):
    doc = {"version": 3, "title": "inventory", "records": []}
    for i in range(records):
        doc["records"].append({
            "id": i,
            "name": WORDS[i % len(WORDS)] + str(i),
            "price": i + 0.25 * (i % 4),
            "tags": [WORDS[(i * 3 + j) % len(WORDS)] for j in range(i % 5)],
            "stock": {"warehouse": i * 7 % 13, "shelf": "S%03d" % (i % 250), "open": i % 3 == 0},
            "parent": None if i % 6 == 0 else i // 2,
            "history": [[j, -j * i, j % 2 == 1] for j in range(i % 4)],
        })
    return doc


def checksum(text):
    h = 0
    for ch in text[::7]:
        h = (h * 31 + ord(ch)) & 0xFFFFFF
    return h


def main(records, rounds):
    doc = make_document(records)
    compact = pretty = ""
    for _ in range(rounds):
        compact = json.dumps(doc)
        pretty = json.dumps(doc, indent=2, sort_keys=True)
        if json.loads(compact) != doc or json.loads(pretty) != doc:
            raise RuntimeError("round trip changed the document")
    print("compact %d chars, checksum %d" % (len(compact), checksum(compact)))
    print("indented %d chars, checksum %d" % (len(pretty), checksum(pretty)))


SIZES = {"full": (2000, 20), "small": (500, 3), "board": (20, 2)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
