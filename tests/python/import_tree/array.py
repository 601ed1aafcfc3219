WHO = "array.py from the path"
