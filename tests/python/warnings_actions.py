# warnings under the actions a program can set: "error" raises the warning (its own class
# when a Warning instance is given), "ignore" drops it, catch_warnings restores the action.
import warnings

warnings.simplefilter("error")
for message, category in (("plain", FutureWarning), (FutureWarning("instance"), None), ("base", Warning)):
    try:
        warnings.warn(message, category)
        print("not raised")
    except Warning as e:
        print(type(e).__name__, e.args)

with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    warnings.warn("quiet", FutureWarning)
    print("ignored")
try:
    warnings.warn("loud again", FutureWarning)
except FutureWarning as e:
    print("restored", e)

try:
    warnings.warn("x", int)
except TypeError:
    print("TypeError")
warnings.resetwarnings()
warnings.simplefilter("ignore")
warnings.warn("the end")
print("done")
