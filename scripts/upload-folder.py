#!/usr/bin/python3
"""Uploads the files of a local folder into a new Vistrel folder through the running agent.

    scripts/upload-folder.py [--name NAME] [--wait SECONDS] FOLDER
    scripts/upload-folder.py --count FOLDER_ID

Talks to the agent over the session bus with one connection: the agent's instance lives only as long
as the connection that made it. Prints the new folder's page address, without the session's token.
With --wait it also waits until the folder's page (read as a visitor would) shows as many stored
files as were sent. With --count it prints how many stored files the Vistrel folder's page shows.
"""
import argparse
import os
import re
import sys
import time
import urllib.parse
import urllib.request
from xml.etree import ElementTree
from xml.sax.saxutils import quoteattr

import dbus

AGENT = "deskagent.PollingClient"
INTERFACE = "deskagent.IPollingClient"
SERVICE_TIMEOUT_S = 3600  # the calls that wait for the service


class AgentError(Exception):
    pass


class Agent:
    def __init__(self, bus):
        factory = bus.get_object(AGENT, "/PollingClient")
        path = factory.CreateInstance(dbus_interface="deskagent.PollingClientFactory")
        self._proxy = bus.get_object(AGENT, path)

    def call(self, member, *args, timeout=25):
        reply = self._proxy.get_dbus_method(member, INTERFACE)(*args, timeout=timeout)
        result, outs = (reply[0], list(reply[1:])) if isinstance(reply, tuple) else (reply, [])
        if result != 0:
            reason = self._proxy.get_dbus_method("LastErrorMessage", INTERFACE)()[1]
            raise AgentError(f"{member} failed: {reason or 'no reason given'}")
        return outs[0] if outs else None


def wait_signed_in(agent, seconds):
    deadline = time.monotonic() + seconds
    while agent.call("IsLoggedIn") != -1:
        if time.monotonic() > deadline:
            raise AgentError("the agent is not signed in; sign in first (deskagent --store-credentials EMAIL)")
        time.sleep(0.2)


def upload(agent, source, name):
    created = agent.call("CreateServiceFolder", f"<f n={quoteattr(name)}/>", timeout=SERVICE_TIMEOUT_S)
    folder = ElementTree.fromstring(created).get("u")
    files = sorted(entry for entry in os.listdir(source) if os.path.isfile(os.path.join(source, entry)))
    job = agent.call("UploadStart", folder)
    for entry in files:
        document = f"<document n={quoteattr(entry)} nm=\"0\" mi=\"0\"/>"
        agent.call("UploadFile", job, os.path.abspath(os.path.join(source, entry)), "", document, 0)
    agent.call("UploadEnd", job, timeout=SERVICE_TIMEOUT_S)
    return folder, files


def stored_files(page):
    with urllib.request.urlopen(page) as reply:
        return len(re.findall(r'href="/files/\d+/[^"?]+', reply.read().decode()))


def wait_uploaded(page, count, seconds):
    deadline = time.monotonic() + seconds
    while True:
        if stored_files(page) >= count:
            return
        if time.monotonic() > deadline:
            raise AgentError("the upload did not finish in time")
        time.sleep(0.3)


def without_token(address):
    parts = urllib.parse.urlsplit(address)
    query = [(key, value) for key, value in urllib.parse.parse_qsl(parts.query) if key.lower() != "token"]
    return urllib.parse.urlunsplit(parts._replace(query=urllib.parse.urlencode(query)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", help="the local folder whose files are uploaded")
    parser.add_argument("--count", metavar="FOLDER_ID", help="print the number of files stored in a Vistrel folder")
    parser.add_argument("--name", help="name of the new Vistrel folder (default: the local folder's name)")
    parser.add_argument("--wait", type=float, default=0, metavar="SECONDS",
                        help="wait until the service shows every file")
    args = parser.parse_args()
    if (args.folder is None) == (args.count is None):
        parser.error("name either a local folder or --count FOLDER_ID")
    try:
        agent = Agent(dbus.SessionBus())
        if args.count:
            print(stored_files(agent.call("ServiceFolderURL", args.count)))
            return 0
        name = args.name or os.path.basename(os.path.abspath(args.folder))
        wait_signed_in(agent, 30)
        folder, files = upload(agent, args.folder, name)
        page = agent.call("ServiceFolderURL", folder)
        if args.wait > 0:
            wait_uploaded(page, len(files), args.wait)
    except (AgentError, dbus.DBusException, OSError) as error:
        print(f"upload-folder: {error}", file=sys.stderr)
        return 1
    print(without_token(page))
    return 0


if __name__ == "__main__":
    sys.exit(main())
