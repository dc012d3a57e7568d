#!/usr/bin/env bash
echo "teststack: not yet"
