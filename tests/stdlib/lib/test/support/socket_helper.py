HOST = 'localhost'
IPV6_ENABLED = False
HOSTv4 = '127.0.0.1'
HOSTv6 = '::1'
