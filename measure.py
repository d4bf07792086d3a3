import os, sys, json, itertools
from multiprocessing import Pool
sys.dont_write_bytecode = True
sys.path.insert(0, "/work/wt-issue-33b/reproducers")
import x11_proxy
from x11_proxy import run, error_in_place

W = "/work/wt-issue-33b/build/fuzz-wire"
CLIENTS = {
    "glxinfo": ["glxinfo", "-B"],
    "glx_client": ["./glx_client"],
    "xdpyinfo": ["xdpyinfo"],
    "Halvorinde": [W + "/viewer/Halvorinde"],
    "HalvorindeProbe": [W + "/probe/HalvorindeProbe"],
}
os.environ["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0"
CODES = [1, 2, 8, 9, 10, 11, 17]

def count_replies(client):
    seen = []
    def change(kind, message, request, count, order):
        if kind == "reply":
            seen.append(request)
        return message
    run(CLIENTS[client], change, 20)
    return len(seen)

def one(job):
    client, k, code = job
    n = [0]
    state = {}
    def change(kind, message, request, count, order):
        if kind == "reply":
            if request[0].startswith("QueryExtension(") and message[8]:
                pass
            n[0] += 1
            if n[0] == k:
                state["request"] = request
                major = 14
                return error_in_place(message, order, code, message[0] and 0 or 0)
        return message
    result, _ = run(CLIENTS[client], change, 10)
    return client, k, code, result, str(state.get("request"))

if __name__ == "__main__":
    jobs = []
    for c in CLIENTS:
        r = count_replies(c)
        print(c, "replies", r, file=sys.stderr)
        jobs += [(c, k, code) for k in range(1, r + 1) for code in CODES]
    with Pool(10) as pool:
        out = pool.map(one, jobs, chunksize=4)
    json.dump(out, open("results.json", "w"))
