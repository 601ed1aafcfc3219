# Never imported: the built-in gc comes before the path.
WHO = "gc.py from the path"
