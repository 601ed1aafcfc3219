# Thousands separators in float formatting: the integer digits are grouped by three, and zero
# padding after the sign continues the groups (other padding, inf and nan stay plain).
formats = [",.2f", "_f", "012,.2f", "+015_.3f", " ,.1f", ",e", ",.10g", ",.1f", "020,.1%", "<15,.1f",
         "^16_.2f", "*>14,.1f", "x=12,.2f", "011_.1f", "09,.0f", ",g"]
values = [1234.3, -1234567.0, 0.75, 123.0, 1e10, -1e20, float("inf"), float("nan"), 99999.0]
for fmt in formats:
    print(fmt, " ".join(repr(("{:" + fmt + "}").format(v)) for v in values))
