#!/usr/bin/env python3
"""Reads one of the suite's settings files as another program would and prints its
top-level values, one "key<TAB>value" a line: an INI file through configparser ("section.key"),
a component text stream ("object TName" ... "end") through a reader of that form (strings
decoded, a collection as "<n>" items, a list as "(n)"). Exit 1, with the reason on standard
error, when the file does not read.

  settings_read.py FILE
"""
import configparser
import re
import sys

TOKEN = re.compile(r"\s*(?:('(?:[^']|'')*')|(#\d+)|([A-Za-z_][\w.]*)|([-+]?[\d.]+(?:[eE][-+]?\d+)?)|(\S))")


def tokens(text):
    pos = 0
    while True:
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            if text[pos:].strip():
                raise ValueError(f"cannot read at offset {pos}")
            return
        pos = m.end()
        s, code, ident, num, sym = m.groups()
        if s is not None:
            yield ("str", s[1:-1].replace("''", "'"))
        elif code is not None:
            yield ("str", chr(int(code[1:])))
        elif ident is not None:
            yield ("id", ident)
        elif num is not None:
            yield ("num", num)
        else:
            yield ("sym", sym)


class Reader:
    def __init__(self, text):
        self.t = list(tokens(text))
        self.i = 0

    def peek(self):
        return self.t[self.i] if self.i < len(self.t) else ("eof", "")

    def take(self, kind=None, value=None):
        tok = self.peek()
        if (kind and tok[0] != kind) or (value is not None and tok[1] != value):
            raise ValueError(f"expected {value or kind}, found {tok[1]!r} (token {self.i})")
        self.i += 1
        return tok

    def obj(self):
        self.take("id", "object")
        self.take("id")
        if self.peek() == ("sym", ":"):
            self.take()
            self.take("id")
        return self.props("end")

    def props(self, closer):
        out = {}
        while self.peek() != ("id", closer):
            if self.peek() == ("id", "object"):
                self.obj()
                continue
            name = self.take("id")[1]
            self.take("sym", "=")
            out[name] = self.value()
        self.take("id", closer)
        return out

    def value(self):
        kind, v = self.peek()
        if kind == "str":
            parts = []
            while True:
                while self.peek()[0] == "str":
                    parts.append(self.take()[1])
                if self.peek() != ("sym", "+"):
                    return "".join(parts)
                self.take()
        if kind in ("num", "id"):
            self.take()
            return v
        if v == "<":
            self.take()
            n = 0
            while self.peek() == ("id", "item"):
                self.take()
                self.props("end")
                n += 1
            self.take("sym", ">")
            return f"<{n}>"
        if v in "([{":
            close = {"(": ")", "[": "]", "{": "}"}[v]
            self.take()
            n = 0
            while self.peek() != ("sym", close):
                if self.peek()[0] == "eof":
                    raise ValueError(f"no {close}")
                if self.peek() != ("sym", ","):
                    n += 1
                self.take()
            self.take()
            return f"{v}{n}{close}" if v != "{" else "{}"
        raise ValueError(f"unexpected {v!r} (token {self.i})")


def main():
    path = sys.argv[1]
    with open(path, encoding="utf-8-sig") as f:
        text = f.read()
    if text.lstrip().startswith("object "):
        r = Reader(text)
        values = r.obj()
        if r.peek()[0] != "eof":
            raise ValueError("text after the object's end")
        for k, v in values.items():
            print(f"{k}\t{v}")
    else:
        c = configparser.RawConfigParser(delimiters=("=",), comment_prefixes=(";",), strict=False)
        c.optionxform = str
        c.read_string(text, source=path)
        for s in c.sections():
            for k, v in c.items(s):
                print(f"{s}.{k}\t{v}")


if __name__ == "__main__":
    try:
        main()
    except (ValueError, configparser.Error, OSError) as e:
        print(f"{sys.argv[1]}: {e}", file=sys.stderr)
        sys.exit(1)
