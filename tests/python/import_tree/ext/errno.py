WHO = "errno.py from the path"
