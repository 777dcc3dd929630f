"""The JSON document of benchmark (n) and Python's parse of it.

    json_doc.py make FILE BYTES   writes an array of objects, one a line, of at least
                                  BYTES bytes; prints the number of objects
    json_doc.py loads FILE COUNT  json.loads of the file's bytes; checks the count and
                                  prints the microseconds the parse took
"""
import json
import sys
import time


def record(i):
    """Strings, numbers (one past a double's range, one of 20 digits), nested arrays,
    escapes and non-ASCII text; every third one with its non-ASCII text escaped."""
    return {"id": i, "name": "user %d" % i, "email": "u%d@example.org" % i, "score": i * 0.25 - 1000.5,
            "big": 12345678901234567890 + i, "tags": ["caf\u00e9", "na\u00efve \"quoted\"", "tab\there"],
            "active": i % 2 == 0, "parent": None, "pos": [[i % 360, -(i % 90)], [1e-7, 2.5e3]],
            "note": "line\nbreak \u20ac \U0001F600 back\\slash"}


def make(path, size):
    count = 0
    written = 2
    with open(path, "w", encoding="utf-8") as out:
        out.write("[\n")
        while written < size:
            line = json.dumps(record(count), ensure_ascii=count % 3 == 0, separators=(",", ":"))
            out.write((",\n" if count else "") + line)
            written += len(line.encode()) + 2
            count += 1
        out.write("\n]\n")
    print(count)


def loads(path, count):
    with open(path, "rb") as f:
        data = f.read()
    start = time.perf_counter()
    parsed = json.loads(data)
    took = time.perf_counter() - start
    if len(parsed) != count:
        sys.exit("json_doc.py: %d objects, not %d" % (len(parsed), count))
    print(int(took * 1e6))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]))
    else:
        loads(sys.argv[2], int(sys.argv[3]))
