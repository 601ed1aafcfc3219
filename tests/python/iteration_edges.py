# Iterators at their edges: counts past the small ints, text walked backwards, a deque
# changed while a loop runs over it, a list assigned to a slice of itself.
from collections import deque

print(list(enumerate('abc', 2**31 - 1)), list(enumerate('ab', -2**30 - 1)))
print(list(enumerate('ab', 2**100)), list(enumerate('ab', True)), list(enumerate('ab', start=5)))
try:
    enumerate('ab', 1.5)
except TypeError:
    print('TypeError')

text = 'aé€😀b' * 3
print(list(reversed('aé€😀')), list(reversed('')), ''.join(reversed(text)) == ''.join(list(text)[::-1]))

def change_in_loop(label, d, change):
    try:
        for x in d:
            change(d, x)
        print(label, list(d))
    except RuntimeError as e:
        print(label, 'RuntimeError', e)

change_in_loop('append', deque((1,), 3), lambda d, x: d.append(x))
change_in_loop('appendleft', deque((1, 2), 5), lambda d, x: d.appendleft(x))
change_in_loop('pop', deque((1, 2), 5), lambda d, x: d.pop())
change_in_loop('popleft', deque((1, 2), 5), lambda d, x: d.popleft())

def assign(d, x):
    d[0] = 7

change_in_loop('assign', deque((1, 2), 5), assign)

x = []
x[:] = x
y = [1, 2]
y[:] = y
y[1:1] = y
print(x, y)
