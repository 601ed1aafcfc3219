# A file named like an extensible built-in module: found on the path first, so it is the one.
WHO = "json.py from the path"
