WHO = "twin.py"
