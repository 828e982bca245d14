#!/usr/bin/env python3
"""Turns the // comments that document declarations in headers into /// doc comments.

Usage: doc-comments.py FILE...          converts the files in place
       doc-comments.py --check FILE...  lists the files that still need it, exit status 1 then

A comment directly above a declaration (no blank line between) documents it; a comment above
several declarations in a row documents each of them (a Doxygen member group, ///@{ ... ///@}).
A comment after a declaration on its line becomes ///<. Comments inside function bodies, at the
top of a file and before preprocessor lines stay as they are.
"""
import re, sys

HEAD = re.compile(r'\b(class|struct|namespace|enum|union)\b|extern\s+"C"')
ACCESS = re.compile(r'(public|private|protected)\s*:')


def strip_code(line):
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(\\.|[^'\\])*'", "''", line)
    return re.sub(r'//.*$', '', line)


def convert(text):
    lines = text.split('\n')
    out = [[l] for l in lines]       # each source line may gain lines after it
    stack = []
    pending = ''
    block = []                       # a // comment block seen at scope level
    run = None                       # open group: [comment lines, decl count, last decl end line, depth]

    def scope_level():
        return all(k == 's' for k in stack)

    def close_run():
        nonlocal run
        if run and run['count'] >= 2:
            first = run['first']
            ind = re.match(r'\s*', lines[first]).group(0)
            out[run['comment_end']].append(ind + '///@{')
            out[run['last']].append(ind + '///@}')
        run = None

    depth0 = None
    for i, line in enumerate(lines):
        s = line.strip()
        at_scope = scope_level()
        if s.startswith('//') and not s.startswith('///') and not s.startswith('//!') and at_scope:
            close_run()
            block.append(i)
            continue
        if s.startswith('///') or s.startswith('//'):
            if at_scope:
                close_run()
            continue
        if not s or s.startswith('#') or ACCESS.match(s):
            if at_scope:
                close_run()
                block = []
            if s.startswith('#') or not s or ACCESS.match(s):
                continue
        if block:
            if not s.startswith('}'):
                for j in block:
                    out[j][0] = re.sub(r'^(\s*)//', r'\1///', lines[j], count=1)
                run = {'comment_end': block[-1], 'first': i, 'count': 0, 'last': i, 'depth': len(stack)}
            block = []
        code = strip_code(line)
        if at_scope:
            m = re.match(r'^(.*?[;,])(\s*)//(?!/)(.*)$', line)
            if m and '"' not in m.group(1):
                out[i][0] = m.group(1) + m.group(2) + '///<' + m.group(3)
        if at_scope and s.startswith('}') and run and len(stack) <= run['depth']:
            close_run()
        for ch in code:
            if ch == '{':
                # A class, struct, namespace or enum head, also right after a macro call that
                # has no semicolon; anything after a closing parenthesis is a function body.
                is_scope = bool(HEAD.search(pending.rsplit(')', 1)[-1]))
                stack.append('s' if is_scope else 'b')
                pending = ''
            elif ch == '}':
                if stack:
                    stack.pop()
                pending = ''
                if run and len(stack) == run['depth']:
                    run['count'] += 1
                    run['last'] = i
                elif run and len(stack) < run['depth']:
                    close_run()
            elif ch == ';':
                if run and len(stack) == run['depth'] and pending.strip():
                    run['count'] += 1
                    run['last'] = i
                pending = ''
            else:
                pending += ch
        pending += ' '
        # a nested class or enum opened inside a run ends the run: groups do not nest
        if run and len(stack) > run['depth'] and stack and stack[-1] == 's':
            run = None
    close_run()
    return '\n'.join('\n'.join(x) for x in out)


def main():
    check = len(sys.argv) > 1 and sys.argv[1] == '--check'
    paths = sys.argv[2:] if check else sys.argv[1:]
    stale = []
    for path in paths:
        with open(path) as f:
            text = f.read()
        converted = convert(text)
        if converted == text:
            continue
        if check:
            stale.append(path)
        else:
            with open(path, 'w') as f:
                f.write(converted)
    for path in stale:
        print('%s: a // comment documents a declaration; run scripts/doc-comments.py on it' % path)
    return 1 if stale else 0


if __name__ == '__main__':
    sys.exit(main())
