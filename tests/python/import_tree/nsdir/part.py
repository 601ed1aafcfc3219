WHO = "nsdir/part.py"
