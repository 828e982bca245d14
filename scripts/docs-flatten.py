#!/usr/bin/env python3
"""Writes doc-only copies of the public headers for the reference.

Usage: docs-flatten.py SOURCE_DIR OUTPUT_DIR

Many public classes inherit a template shell of qel_detail that declares most of their members
with the shell's own type names (Self, Point, Box, ...). Doxygen cannot tell which concrete types
those are for a given class, so in the copies every shell's public members are written into the
public class itself, with the shell's names replaced by the concrete ones of that class, and the
class derives from the shell's own public base instead. Comments that document declarations
become doc comments in the copies (scripts/doc-comments.py). The sources are not changed.
"""
import os
import re
import sys

import runpy

# The converter of scripts/doc-comments.py (a file name Python cannot import by name).
convert_comments = runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "doc-comments.py"))["convert"]

IDENT = r'[A-Za-z_]\w*'


def match_brace(text, i, open_ch='{', close_ch='}'):
    """Index just past the bracket that closes the one at text[i]."""
    depth = 0
    j = i
    while j < len(text):
        c = text[j]
        if c == '/' and text.startswith('//', j):
            j = text.find('\n', j)
            if j < 0:
                return len(text)
            continue
        if c == '"':
            j += 1
            while j < len(text) and text[j] != '"':
                j += 2 if text[j] == '\\' else 1
        elif c == open_ch:
            depth += 1
        elif c == close_ch:
            depth -= 1
            if depth == 0:
                return j + 1
        j += 1
    return len(text)


def split_args(s):
    """Top-level comma split of a template argument list."""
    out, depth, cur = [], 0, ''
    for c in s:
        if c in '<([':
            depth += 1
        elif c in '>)]':
            depth -= 1
        if c == ',' and depth == 0:
            out.append(cur.strip())
            cur = ''
        else:
            cur += c
    if cur.strip():
        out.append(cur.strip())
    return out


def template_args(s):
    """'Name<a, b>' -> ('Name', ['a', 'b']); 'Name' -> ('Name', [])."""
    s = s.strip()
    m = re.match(r'(?:typename\s+)?((?:\w+::)*\w+)\s*(<(.*)>)?\s*$', s, re.S)
    if not m:
        return s, []
    return m.group(1), split_args(m.group(3)) if m.group(3) else []


class Definition:
    def __init__(self, name, params, bases, body):
        self.name, self.params, self.bases, self.body = name, params, bases, body


DEF_RE = re.compile(r'(?:template\s*<(?P<params>[^{};]*?)>\s*)?(?P<kind>class|struct)\s+(?P<name>' + IDENT +
                    r')\s*(?P<fixed><[^{};]*>)?\s*(?::(?!:)(?P<bases>[^{;]*))?\{')


def index_definitions(texts):
    """Class and struct definitions of qel_detail (templates and traits), by name."""
    defs = {}
    for text in texts:
        # Matched on a copy without comments (same offsets), taken from the text with them.
        bare = re.sub(r'//[^\n]*', lambda c: ' ' * len(c.group(0)), text)
        for m in DEF_RE.finditer(bare):
            start = m.end() - 1
            end = match_brace(bare, start)
            params = []
            if m.group('params') is not None:
                for p in split_args(m.group('params')):
                    pm = re.match(r'(?:class|typename|size_t|int|std::size_t|bool)\s+(' + IDENT + r')', p.strip())
                    if pm:
                        params.append(pm.group(1))
            bases = []
            if m.group('bases'):
                for b in split_args(m.group('bases')):
                    b = re.sub(r'^(public|protected|private)\s+', '', b.strip())
                    bases.append(b)
            name = m.group('name')
            d = Definition(name, params, bases, text[start + 1:end - 1])
            if m.group('fixed'):
                # A partial template definition: found by the arguments it fixes.
                d.fixed = split_args(m.group('fixed')[1:-1])
                defs.setdefault(('partial', name), []).append(d)
            else:
                defs.setdefault(name, d)
        # Aliases of shells at namespace level (using Vertex2dBody = PointVertex<...>;).
        for m in re.finditer(r'^using\s+(' + IDENT + r')\s*=\s*([^;]+);', bare, re.M):
            defs.setdefault(('alias', m.group(1)), text[m.start(2):m.end(2)].strip())
    return defs


def lookup(defs, name, args):
    """(definition, parameter bindings) for name<args>, partial definitions first."""
    for d in defs.get(('partial', name), []):
        env = {}
        if len(d.fixed) == len(args) and all(
                (env.setdefault(a, b) == b) if a in d.params else a == b for a, b in zip(d.fixed, args)):
            return d, env
    d = defs.get(name)
    return (d, dict(zip(d.params, args))) if d else (None, {})


def substitute(text, env):
    if not env:
        return text
    pattern = re.compile(r'\b(' + '|'.join(re.escape(k) for k in sorted(env, key=len, reverse=True)) + r')\b')
    return pattern.sub(lambda m: env[m.group(1)], text)


class Flattener:
    def __init__(self, defs):
        self.defs = defs

    def strip_ns(self, name):
        return re.sub(r'^(::)?qel_detail::', '', name.strip())

    def resolve_member(self, type_text, name, depth=0):
        """The type that `typename type_text::name` names, or None."""
        if depth > 8:
            return None
        tname, args = template_args(self.strip_ns(type_text))
        d, env = lookup(self.defs, tname, args)
        if d is None:
            return None
        m = re.search(r'\busing\s+' + re.escape(name) + r'\s*=\s*([^;]+);', d.body)
        if m:
            return self.resolve_type(substitute(m.group(1).strip(), env), depth + 1)
        for base in d.bases:
            r = self.resolve_member(substitute(base, env), name, depth + 1)
            if r:
                return r
        return None

    def resolve_type(self, text, depth=0):
        """Replaces `typename X::N` and `X::N` of traits by what they name."""
        def rep(m):
            r = self.resolve_member(m.group(1), m.group(2), depth + 1)
            return r if r else m.group(0)
        text = re.sub(r'\btypename\s+', '', text)
        return re.sub(r'((?:qel_detail::)?\w+(?:<[^<>]*>)?)::(\w+)', rep, text)

    def flatten(self, base_text, public_name, depth=0):
        """(final public base, member text) of the shell named by base_text."""
        tname, args = template_args(self.strip_ns(base_text))
        alias = self.defs.get(('alias', tname))
        if alias and not args and depth <= 8:
            return self.flatten(alias, public_name, depth + 1)
        d, env = lookup(self.defs, tname, args)
        if d is None or depth > 8 or (tname.startswith('QEL_') and not d.params):
            return base_text, ''
        # The shell's type names: using N = X; and using typename B::N;
        body = substitute(d.body, env)
        names = {}
        for m in re.finditer(r'^\s*using\s+(\w+)\s*=\s*([^;]+);', body, re.M):
            names[m.group(1)] = self.resolve_type(m.group(2).strip())
        inherited_text = ''
        final_base = None
        for b in d.bases:
            b = substitute(b, env)
            resolved = self.resolve_type(b)
            bname, bargs = template_args(self.strip_ns(resolved))
            if not bname.startswith('QEL_') and lookup(self.defs, bname, bargs)[0] is not None:
                fb, text = self.flatten(resolved, public_name, depth + 1)
                final_base = final_base or fb
                inherited_text += text
            else:
                final_base = final_base or resolved
        for m in re.finditer(r'^\s*using\s+typename\s+(\w+)::(\w+)\s*;', body, re.M):
            shell = names.get(m.group(1), m.group(1))
            r = self.resolve_member(shell, m.group(2)) if shell else None
            if r:
                names[m.group(2)] = r
        names.setdefault('Self', public_name)
        members = self.public_sections(body, d.name)
        members = substitute(members, {k: v for k, v in names.items() if v and v != k})
        members = re.sub(r'\b' + re.escape(d.name) + r'\b(\s*<[^<>()]*>)?', public_name, members)
        return final_base or '', inherited_text + members

    @staticmethod
    def public_sections(body, shell_name):
        """The declarations of the public sections, without the shell's own type names."""
        out, access, i = [], 'private', 0
        lines = body.split('\n')
        depth = 0
        keep = []
        dropped_groups = 0

        def skipped(s):
            return bool(re.match(r'using\s+(\w+\s*=|typename\b|\w+::\w+\s*;)|friend\b|static_assert\b', s))

        for i, line in enumerate(lines):
            s = line.strip()
            if depth == 0:
                m = re.match(r'(public|protected|private)\s*:', s)
                if m:
                    access = m.group(1)
                    continue
            code = re.sub(r'//.*$', '', line)
            if depth == 0 and access == 'public':
                if skipped(s):
                    # The comment of a dropped line would document the next member instead,
                    # unless that member shares it (a group).
                    j = i + 1
                    while j < len(lines) and skipped(lines[j].strip()):
                        j += 1
                    following = lines[j].strip() if j < len(lines) else ''
                    if not following or following.startswith('//') or following.startswith('}'):
                        while keep and keep[-1].strip().startswith('//'):
                            if keep.pop().strip() == '///@{':
                                dropped_groups += 1
                elif s == '///@}' and dropped_groups:
                    dropped_groups -= 1
                else:
                    keep.append(line)
            elif depth > 0 and access == 'public':
                keep.append(line)
            depth += code.count('{') - code.count('}')
            depth = max(depth, 0)
        return '\n'.join(keep) + '\n'


# A public class on a private shell, or on a public class template (the string and list bases).
PUBLIC_RE = re.compile(r'(?P<head>(?:class|struct)\s+(?P<name>QEL_\w+)\s*:\s*public\s+)'
                       r'(?P<base>qel_detail::[^{]*?|QEL_\w+\s*<[^{]*?)\s*\{')


def flatten_header(text, flattener):
    def rep(m):
        base, members = flattener.flatten(m.group('base'), m.group('name'))
        if not members.strip():
            return m.group(0)
        head = m.group('head') + base if base else re.sub(r'\s*:\s*public\s+$', '', m.group('head'))
        return '%s {\npublic:\n%s\n' % (head, members)
    text = PUBLIC_RE.sub(rep, text)
    # Explicit instantiations would show as classes of their own.
    text = re.sub(r'^\s*(extern\s+)?template\s+class\s+[^;{]*;\s*$\n', '', text, flags=re.M)
    # The public class's own aliases of its shell are not part of its interface.
    text = re.sub(r'^\s*using\s+(Shell|Body|Base)\s*=\s*[^;]*;\s*$\n', '', text, flags=re.M)
    text = re.sub(r'^\s*using\s+(Shell|Body|Base)::\w+\s*;\s*$\n', '', text, flags=re.M)
    return text


def main():
    src, out = sys.argv[1], sys.argv[2]
    files = {}
    for root, _, names in os.walk(src):
        for n in names:
            if n.endswith('.h'):
                p = os.path.join(root, n)
                with open(p) as f:
                    files[os.path.relpath(p, src)] = convert_comments(f.read())
    defs = index_definitions(list(files.values()))
    flattener = Flattener(defs)
    for rel, text in files.items():
        if '/detail/' in '/' + rel:
            continue
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(flatten_header(text, flattener))


if __name__ == '__main__':
    main()
