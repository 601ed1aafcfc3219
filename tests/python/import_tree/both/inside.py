WHO = "both/inside.py"
