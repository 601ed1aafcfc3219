print("loading broken")
HALF = True
raise ValueError("broken half-way")
