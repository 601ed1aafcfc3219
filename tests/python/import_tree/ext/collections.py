WHO = "collections.py from the path"
