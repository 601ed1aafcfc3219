# How the board shows warnings (CPython writes file and line to stderr instead): the console
# gets "Category: message"; the default action shows each distinct warning once, "always"
# every time; an unknown action is refused.
import warnings

for i in range(3):
    warnings.warn("loop")
warnings.warn("loop", FutureWarning)
warnings.warn(FutureWarning("an instance"))
warnings.simplefilter("always")
for i in range(2):
    warnings.warn("again")
warnings.simplefilter("once")
warnings.warn("again")
warnings.warn("again")
try:
    warnings.simplefilter("sometimes")
except ValueError as e:
    print("ValueError", e)
