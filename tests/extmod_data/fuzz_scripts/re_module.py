# re: a pattern, a subject and a replacement template (the input split at NULs; the first byte
# picks flags and text or bytes) through compile, every way of matching, sub and split.
import re

head = data[0] if data else 0
parts = data[1:].split(b"\0", 2) + [b"", b""]
pattern, subject, template = parts[0][:200], parts[1][:400], parts[2][:60]
flags = (re.IGNORECASE if head & 1 else 0) | (re.MULTILINE if head & 2 else 0) | (re.DOTALL if head & 4 else 0)
if head & 8:
    try:
        pattern, subject, template = pattern.decode(), subject.decode(), template.decode()
    except Exception:
        pass
try:
    p = re.compile(pattern, flags)
except Exception:
    p = None
if p is not None:
    for f in (p.match, p.search, p.fullmatch):
        try:
            m = f(subject)
            if m:
                m.groups()
                m.span()
                m.group(0)
                m.groupdict()
                m.expand(template)
        except Exception:
            pass
    for t in (lambda: p.findall(subject), lambda: p.split(subject, head % 3), lambda: p.sub(template, subject),
              lambda: p.sub(lambda m: m.group(0), subject, head % 4), lambda: [m.span() for m in p.finditer(subject)]):
        try:
            t()
        except Exception:
            pass
