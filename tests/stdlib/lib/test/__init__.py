# The test package of the CPython test files run on the board: our own support modules; the
# test files themselves and their data modules are found on the rest of the path.
