#!/usr/bin/env python3
"""Serves one recipe page on 127.0.0.1 whose finished-dish photo never
finishes downloading: the photo's answer starts, then stalls. Prints the
page's address on its first line, and "photo requested" for each request of
the photo, then serves until it is ended."""
import http.server
import socketserver
import sys
import time

PAGE = """<!doctype html>
<html><head><title>Slow Photo Soup</title>
<script type="application/ld+json">
{{"@context": "https://schema.org", "@type": "Recipe", "name": "Slow Photo Soup",
  "image": "http://127.0.0.1:{port}/photo.jpg",
  "recipeYield": "4 servings",
  "recipeIngredient": ["1 1/2 cups split peas", "1 onion, chopped", "4 cups water"],
  "recipeInstructions": [{{"@type": "HowToStep", "text": "Simmer the peas and onion in the water."}},
                         {{"@type": "HowToStep", "text": "Blend until smooth."}}]}}
</script></head>
<body><h1>Slow Photo Soup</h1></body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        port = self.server.server_address[1]
        if self.path.startswith("/photo"):
            # The check reads this line to know the download has begun.
            print("photo requested", flush=True)
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg")
            self.send_header("Content-Length", "5000000")
            self.end_headers()
            self.wfile.write(b"\xff\xd8\xff")
            self.wfile.flush()
            # The rest never comes.
            time.sleep(3600)
            return
        body = PAGE.format(port=port).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
print(f"http://127.0.0.1:{server.server_address[1]}/slow-photo-soup", flush=True)
server.serve_forever()
