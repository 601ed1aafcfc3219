# Arithmetic that makes a float of an int beyond any float's range raises OverflowError;
# comparisons with such an int still answer.
big = 10**5000
cases = [
    ('float(big)', lambda: float(big)),
    ('big * 1.5', lambda: big * 1.5),
    ('1.5 * big', lambda: 1.5 * big),
    ('big ** -1', lambda: big ** -1),
    ('2 ** -big', lambda: 2 ** -big),
    ('big / 3', lambda: big / 3),
    ('3 / big', lambda: 3 / big),
    ('big ** 0.5', lambda: big ** 0.5),
    ('big + 1j', lambda: big + 1j),
    ('1.0 < big', lambda: 1.0 < big),
    ('big == 1e30', lambda: big == 1e30),
    ('-big < -1.5', lambda: -big < -1.5),
    ('2**2000 / 2**1990', lambda: 2**2000 / 2**1990),
    ('10**30 * 0.5', lambda: 10**30 * 0.5),
]
for label, f in cases:
    try:
        print(label, f())
    except OverflowError:
        print(label, 'OverflowError')
