# Beside a directory of the same name without __init__.py: the file wins.
WHO = "both.py"
