"""The reference in docs/ against the package as built: every function, option, named
value, information name, error text, package variable, constant and version variable
that the package has is documented, with its kind, and nothing documented is missing.

Names come from the built program where it can tell them (CurlVariable's LISTSETOPT and
LISTGETINFO, CurlQueryFunction); kinds and named values from the table headers, one row
per line."""

import glob
import os
import re
import unittest

from harness import SOURCE_DIR, LariatTestCase, function_rows

DOCS = os.path.join(SOURCE_DIR, "docs")
BINDING = os.path.join(SOURCE_DIR, "binding")

# How the reference names each value kind of the option table.
OPTION_KINDS = {
    "LARIATOPT_STRING": "text", "LARIATOPT_LIST": "stem → list", "LARIATOPT_LONG": "number",
    "LARIATOPT_OUTFILE": "file to write", "LARIATOPT_INFILE": "file to read", "LARIATOPT_BOOL": "boolean",
    "LARIATOPT_POST_DATA": "stem of name=value", "LARIATOPT_POST_FIELDS": "stem, joined",
    "LARIATOPT_OUTSTEM": "output stem", "LARIATOPT_HEADERSTEM": "header stem",
    "LARIATOPT_LARGE": "64-bit number", "LARIATOPT_HTTPPOST_FORM": "form", "LARIATOPT_INFILENAME": "file name",
    "LARIATOPT_INSTEM": "input stem", "LARIATOPT_ERRFILE": "log file",
    "LARIATOPT_GSSAPI_DELEGATION": "any named value", "LARIATOPT_TLSAUTH": "any named value",
}
OPTION_KINDS.update({"LARIATOPT_" + k: "named value" for k in
                     "PROXYTYPE HTTPVERSION NETRC TIMECOND IPRESOLVE FTP_CREATE_DIR RTSPREQUEST PROTOCOLS".split()})
OPTION_KINDS.update({"LARIATOPT_" + k: "named values" for k in
                     "AUTH USESSL FTPSSLAUTH FTPSSLCCC SSHAUTH SSLOPTIONS POSTREDIR".split()})
INFO_KINDS = {"INFO_STRING": "text", "INFO_LONG": "number", "INFO_DOUBLE": "real number", "INFO_LIST": "list",
              "INFO_CERTINFO": "certificates", "INFO_AUTHMASK": "methods", "INFO_OFF_T": "exact number"}
DEPRECATED = re.compile(r"^Deprecated; use `([^`]+)`\.")
# A value each documented kind must refuse (or, where no error is documented, accept).
BAD_VALUE = {
    "number": "x", "64-bit number": "1.5", "boolean": "maybe", "named value": "NO_SUCH_VALUE",
    "named values": "NO_SUCH_VALUE", "any named value": "NO_SUCH_VALUE", "stem → list": "not a stem",
    "stem, joined": "not a stem", "stem of name=value": "not a stem", "input stem": "not a stem",
    "output stem": "not a stem", "header stem": "not a stem", "file to write": "no/such/dir/file",
    "file to read": ".", "file name": ".", "log file": "no/such/dir/file", "form": "",
}


def source(name):
    """A source of the binding, in whichever of its folders it is."""
    found = glob.glob(os.path.join(BINDING, "**", name), recursive=True)
    with open(found[0]) as f:
        return f.read()


def tables():
    """Every Markdown table of docs/*.md as (file, header cells, rows of cells)."""
    found = []
    for path in sorted(glob.glob(os.path.join(DOCS, "*.md"))):
        with open(path) as f:
            lines = f.read().splitlines()
        i = 0
        while i < len(lines):
            if lines[i].startswith("|") and i + 1 < len(lines) and lines[i + 1].startswith("|---"):
                header = cells(lines[i])
                rows = []
                i += 2
                while i < len(lines) and lines[i].startswith("|"):
                    rows.append(cells(lines[i]))
                    i += 1
                found.append((os.path.basename(path), header, rows))
            else:
                i += 1
    return found


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def table(*header):
    """The rows of the one table whose header begins with the given cells."""
    matches = [rows for _, h, rows in tables() if tuple(h[:len(header)]) == header]
    assert len(matches) == 1, "expected one table headed %s, found %d" % (header, len(matches))
    return matches[0]


def code(cell):
    """The text of a cell that is one `code` span (blanks inside it kept)."""
    m = re.fullmatch(r"`([^`]+)`", cell)
    assert m, "not a single name in backticks: %r" % cell
    return m.group(1)


def replacement(cell):
    m = DEPRECATED.match(cell)
    return m.group(1) if m else None


def listing(text):
    """A LISTSETOPT/LISTGETINFO text as {name: replacement or None}."""
    pairs = [word.partition(":") for word in text.split(" ") if word]
    return {name: repl or None for name, _, repl in pairs}


class Reference(LariatTestCase):
    @classmethod
    def setUpClass(cls):
        case = cls()
        case.setUp()
        try:
            code_, out, err = case.run_program(
                "say CurlVariable('LISTSETOPT')\n"
                "say CurlVariable('LISTGETINFO')\n"
                "call CurlQueryFunction 'f.', 'A'\n"
                "do i = 1 to f.0; call charout , f.i' '; end\n"
                "say\n"
                "say CurlVariable('LISTCURLOPT')\n")
        finally:
            case.tearDown()
        assert code_ == 0, out + err
        lines = out.split("\n")
        cls.options, cls.infos = listing(lines[0]), listing(lines[1])
        cls.functions = lines[2].split()
        cls.curl_options = dict(word.partition(":")[::2] for word in lines[3].split())

    def test_functions(self):
        rows = table("Function", "Arguments", "Result")
        self.assertEqual(sorted(code(r[0]).upper() for r in rows), sorted(self.functions))
        self.assertEqual(self.functions, [name.upper() for name, _, _ in function_rows()], "the table order")
        with open(os.path.join(DOCS, "functions.md")) as f:
            headings = re.findall(r"^### (\w+)\(", f.read(), re.M)
        self.assertEqual(sorted(headings), sorted(code(r[0]) for r in rows), "one section per function")

    def test_options(self):
        rows = table("Option", "Kind", "libcurl option", "Takes")
        documented = {code(r[0]): replacement(r[3]) for r in rows}
        self.assertEqual(documented, self.options)
        self.assertEqual(len(rows), len(documented), "each option once")
        table_rows = {}
        for m in re.finditer(r'^\s*\{"([^"]+)", (CURLOPT_\w+), (LARIATOPT_\w+),', source("option_table.h"), re.M):
            table_rows.setdefault(m.group(1), (set(), m.group(3)))[0].add(m.group(2))
        for r in rows:
            with self.subTest(option=r[0]):
                libcurl, kind = table_rows[code(r[0])]
                self.assertEqual(r[1], OPTION_KINDS[kind])
                self.assertIn(code(r[2]), libcurl)

    def test_named_values(self):
        text = source("option_table.h")
        by_kind = {}
        for m in re.finditer(r'^\s*\{"([^"]+)", CURLOPT_\w+, (LARIATOPT_\w+), \{\}', text, re.M):
            by_kind.setdefault(m.group(2), [])
            if m.group(1) not in by_kind[m.group(2)]:
                by_kind[m.group(2)].append(m.group(1))
        values = text[text.index("kOptionValueTable"):]
        expected = []
        for m in re.finditer(r'^\s*\{"([^"]+)", (?:AuthMask\()?(\w+)\)?, (LARIATOPT_\w+), (?:\{\}|"(\w+)")',
                             values, re.M):
            expected.append((m.group(1), ", ".join(by_kind[m.group(3)]), m.group(2), m.group(4)))
        rows = table("Value", "Options", "libcurl value", "Notes")
        documented = [(code(r[0]), ", ".join(code(o) for o in r[1].split(", ")), code(r[2]), replacement(r[3]))
                      for r in rows]
        self.assertEqual(documented, expected, "the named values in table order, with their options")

    def test_kinds_behave_as_documented(self):
        """Each option is set with a value its documented kind refuses: the package answers
        with the error number that the table of kinds gives for that kind (none: accepted).
        Each documented named value of an option is accepted by it."""
        errors = {}
        for r in table("Kind", "The value", "Errors"):
            m = re.match(r"\d+", r[2])
            errors[r[0]] = -int(m.group()) if m else 0
        self.assertEqual(sorted(errors), sorted(set(OPTION_KINDS.values()) | {"text"}))
        exceptions = {"COOKIEFILE": 0}   # its file may not exist yet (documented with the kind)
        rows = table("Option", "Kind", "libcurl option", "Takes")
        probes = [(code(r[0]), r[1], BAD_VALUE[r[1]]) for r in rows if r[1] in BAD_VALUE]
        # "stem, joined" takes the empty text too
        probes += [(code(r[0]), "", "") for r in rows if r[1] == "stem, joined"]
        errors[""] = 0
        values = []
        for r in table("Value", "Options", "libcurl value", "Notes"):
            values += [(code(o), code(r[0])) for o in r[1].split(", ")]
        program = "h = CurlInit()\n"
        program += "".join("call CurlSetopt h, '%s', '%s'; say curlerror.intcode\n" % (o, v) for o, _, v in probes)
        program += "".join("call CurlSetopt h, '%s', '%s'; say curlerror.intcode\n" % pair for pair in values)
        code_, out, err = self.run_program(program, stdin=b"")
        got = out.split()
        self.assertEqual(len(got), len(probes) + len(values), out + err)
        for (option, kind, value), answer in zip(probes, got):
            with self.subTest(option=option, kind=kind, value=value):
                self.assertEqual(int(answer), exceptions.get(option, errors[kind]))
        for (option, value), answer in zip(values, got[len(probes):]):
            with self.subTest(option=option, value=value):
                self.assertIn(int(answer), (0, -1), "refused by the package (-1 is libcurl's own refusal)")

    def test_every_option_of_libcurl_has_a_decision(self):
        """Each name libcurl knows stands once in the decisions, under one its kind allows:
        a newer libcurl's option fails here until it is judged."""
        # Words that begin a decision, and the kinds CurlVariable('LISTCURLOPT') may show for it.
        kinds = {"A row": None, "The name of a routine": {"ROUTINE"}, "The request body's size": {"OFF_T"},
                 "The request body as a text": {"STRING"}, "A number": {"LONG", "VALUES", "OFF_T"},
                 "A text": {"STRING", "BLOB"}, "A stem of lines": {"SLIST"}, "Refused with 18": {"UNSETTABLE"}}
        seen = []
        for decision, options in table("Decision", "Options"):
            allowed = [k for start, k in kinds.items() if decision.startswith(start)]
            self.assertEqual(len(allowed), 1, decision)
            names = [code(o) for o in options.split(", ")]
            seen += names
            for name in names:
                with self.subTest(option=name):
                    self.assertIn(name, self.curl_options)
                    kind = self.curl_options[name]
                    if allowed[0] is None:
                        self.assertNotIn(kind, {"UNSETTABLE", "ROUTINE"})
                    else:
                        self.assertIn(kind, allowed[0])
        self.assertEqual(sorted(seen), sorted(self.curl_options), "every option of libcurl once")

    def test_information(self):
        rows = table("Information", "Kind", "libcurl information", "Meaning")
        self.assertEqual({code(r[0]): replacement(r[3]) for r in rows}, self.infos)
        kinds = {m.group(1): (m.group(2), m.group(3)) for m in re.finditer(
            r'^\s*\{"([^"]+)", (CURLINFO_\w+), (INFO_\w+),', source("info_table.h"), re.M)}
        for r in rows:
            with self.subTest(name=r[0]):
                self.assertEqual((code(r[2]), r[1]), (kinds[code(r[0])][0], INFO_KINDS[kinds[code(r[0])][1]]))

    def test_internal_errors(self):
        rows = re.findall(r'^LARIAT_ERROR_ROW\(\w+, (\d+), "([^"]+)"', source("errors.def"), re.M)
        numbers = {int(n) for n, _ in rows}
        texts = {t for _, t in rows}
        rows = table("Number", "Message", "Raised when")
        self.assertEqual({int(r[0]) for r in rows}, numbers)
        self.assertEqual({code(r[1]) for r in rows}, texts)

    def test_package_variables(self):
        names = re.findall(r'^\s*\{"(\w+)", PackageVariable::', source("variable.cpp"), re.M)
        rows = table("Variable", "Read", "Set")
        self.assertEqual([code(r[0]) for r in rows], names)
        program = "h = CurlInit()\n" + "".join("x = CurlVariable('%s'); say curlerror.intcode\n" % n for n in names)
        code_, out, err = self.run_program(program + "x = CurlVariable('NOSUCH'); say curlerror.intcode\n")
        self.assertEqual(out.split(), ["0"] * len(names) + ["-9"], err)

    def test_constants_and_version_variables(self):
        constants = [(code(r[0]), code(r[1])) for r in table("Constant", "Value")]
        self.assertEqual([n for n, _ in constants],
                         re.findall(r'^\s*\{"(\w+)", CONSTANT_', source("lariat.cpp"), re.M))
        versions = [code(r[0]) for r in table("Version variable", "Value")]
        names = []  # PROTOCOLS.n stands for the count and the elements
        for n in versions:
            names += [n[:-1] + "0", n[:-1] + "1"] if n.endswith(".n") else [n]
        program = "".join("say symbol('!LARIAT.!%s') !LARIAT.!%s\n" % (n, n) for n, _ in constants)
        program += "call CurlLoadFuncs\n"
        program += "".join("say symbol('!LARIAT.!%s')\n" % n for n in names)
        code_, out, err = self.run_program(program)
        lines = out.splitlines()
        self.assertEqual(lines[:len(constants)], ["VAR " + v for _, v in constants], err)
        self.assertEqual(dict(zip(names, lines[len(constants):])), {n: "VAR" for n in names}, err)

    def test_links_resolve(self):
        for path in glob.glob(os.path.join(DOCS, "*.md")) + [os.path.join(SOURCE_DIR, "README.md")]:
            with open(path) as f:
                targets = re.findall(r"\]\(([^)#]+)(?:#[^)]*)?\)", f.read())
            for target in targets:
                if "://" in target:
                    continue
                with self.subTest(file=os.path.basename(path), link=target):
                    self.assertTrue(os.path.exists(os.path.join(os.path.dirname(path), target)))


if __name__ == "__main__":
    unittest.main()
