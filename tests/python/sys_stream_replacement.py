# sys.stdout, sys.stderr and sys.stdin can be replaced by any object with write (and flush),
# which print() and the interpreter then write to; print(file=...) takes such objects too, and
# sys.__stdout__ and friends keep the console.
import sys, io

class Collect:
    def __init__(self):
        self.parts = []
    def write(self, text):
        self.parts.append(text)
        return len(text)
    def flush(self):
        self.parts.append('<flush>')

saved = sys.stdout
c = Collect()
sys.stdout = c
print('hello', 42)
print('x', end='', flush=True)
sys.stdout = saved
print(c.parts)
buf = io.StringIO()
sys.stdout = buf
print('into', 'stringio')
sys.stdout = sys.__stdout__
print(repr(buf.getvalue()), sys.stdout is sys.__stdout__)
print('direct', file=c)
print(c.parts[-2:])
try:
    print('x', file=42)
except AttributeError as e:
    print('AttributeError')
class Sub(io.StringIO):
    def write(self, s):
        return super().write(s.upper())
s = Sub()
print('sub', file=s)
print(repr(s.getvalue()))
sys.stderr = io.StringIO()
sys.stderr.write('err')
got = sys.stderr.getvalue()
sys.stderr = sys.__stderr__
print(got)
print('flushed', flush=True)
sys.stdout.flush()
