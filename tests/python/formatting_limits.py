# Widths and precisions at the limits of a machine int, and fixed notation of large floats:
# a number's text never loses digits to a buffer (Ketch switches to exponent notation instead).
def attempt(label, f):
    try:
        print(label, repr(f())[:40])
    except ValueError as e:
        print(label, 'ValueError', e)
    except (OverflowError, MemoryError):
        print(label, 'too large')

attempt('% precision', lambda: '%.2147483648f' % 1.0)
attempt('format precision', lambda: '{:.2147483648f}'.format(1.0))
attempt('% int precision', lambda: '%.2147483648d' % 1)
attempt('% precision digits', lambda: '%.99999999999999999999e' % 1.0)
attempt('% int zeros', lambda: '%.2147483647d' % -3)
attempt('format field number', lambda: '{99999999999999999999}'.format(1))

for value in (1e30, -1e30, 1e29, -1e28, 123456789.0, 1e10, 0.00123, -0.00123):
    for form in ('%.0f', '%.1f', '%+.1f', '%.5f', '%f', '%.30f', '%.3e', '%g'):
        text = form % value
        print(form, value, abs(float(text) - value) <= abs(value) * 1e-6)
