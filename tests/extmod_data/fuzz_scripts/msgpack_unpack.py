# msgpack: the input unpacked as lists and as tuples, with and without an ext hook; what
# unpacks is packed again and read back.
import io
import msgpack

for use_list in (True, False):
    try:
        obj = msgpack.unpack(io.BytesIO(data), use_list=use_list)
    except Exception:
        continue
    out = io.BytesIO()
    try:
        msgpack.pack(obj, out)
        msgpack.unpack(io.BytesIO(out.getvalue()), use_list=use_list)
    except Exception:
        pass
try:
    msgpack.unpack(io.BytesIO(data), ext_hook=lambda code, payload: (code, payload))
except Exception:
    pass
