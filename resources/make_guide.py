#!/usr/bin/env python3
"""Writes the user guide as plain text for the packages, from docs/user-guide.md.

  make_guide.py GUIDE.md OUT.txt

Plain text opens in Notepad on every Windows, with nothing to download or trust: headings are underlined,
paragraphs and list items wrapped at 78 columns, a table's rows become one entry per row, links keep their
text (and the address of a web link), pictures are left out (they are in the docs folder of the sources).
Written as UTF-8 with its byte order mark, with CRLF line ends, as Notepad expects.
"""
import re
import sys
import textwrap

WIDTH = 78


def inline(text):
    text = re.sub(r'!\[[^\]]*\]\([^)]*\)', '', text)
    text = re.sub(r'\[([^\]]+)\]\((https?://[^)]+)\)', r'\1 (\2)', text)
    text = re.sub(r'\[([^\]]+)\]\([^)]*\)', r'\1', text)
    text = re.sub(r'\*\*(.+?)\*\*', r'\1', text)
    text = re.sub(r'(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])', r'\1', text)
    text = text.replace('`', '')
    return re.sub(r'\s+', ' ', text).strip()


def wrap(text, first, rest):
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False) or [first.rstrip()]


def convert(markdown):
    out = []
    block = []   # the lines of the paragraph or list item being gathered
    prefix = ('', '')

    def flush():
        nonlocal block
        if block:
            out.extend(wrap(inline(' '.join(block)), *prefix))
            block = []

    def blank():
        if out and out[-1] != '':
            out.append('')

    for raw in markdown.splitlines():
        line = raw.rstrip()
        stripped = line.strip()
        heading = re.match(r'(#+)\s+(.*)', line)
        item = re.match(r'(\s*)([-*]|\d+\.)\s+(.*)', line)
        if not stripped:
            flush()
            blank()
        elif re.fullmatch(r'!\[[^\]]*\]\([^)]*\)', stripped):
            flush()
        elif heading:
            flush()
            blank()
            title = inline(heading.group(2))
            level = len(heading.group(1))
            out.append(title.upper() if level == 1 else title)
            if level <= 2:
                out.append(('=' if level == 1 else '-') * len(title))
            out.append('')
        elif stripped.startswith('|'):
            flush()
            cells = [inline(c) for c in stripped.strip('|').split('|')]
            if all(re.fullmatch(r':?-+:?', c) for c in cells):
                continue
            out.extend(wrap(cells[0], '  ', '  '))
            for cell in cells[1:]:
                out.extend(wrap(cell, '      ', '      '))
        elif item:
            flush()
            indent = len(item.group(1))
            marker = item.group(2)
            bullet = '-' if marker in '-*' else marker
            lead = ' ' * (2 + indent)
            prefix = (lead + bullet + ' ', lead + ' ' * (len(bullet) + 1))
            block = [item.group(3)]
        else:
            if not block:
                prefix = ('', '') if not line.startswith(' ') else prefix
            block.append(stripped)
    flush()
    while out and out[-1] == '':
        out.pop()
    return '\r\n'.join(out) + '\r\n'


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding='utf-8') as f:
        text = convert(f.read())
    with open(target, 'w', encoding='utf-8-sig', newline='') as f:
        f.write(text)


if __name__ == '__main__':
    main()
