<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Example site</title>
<link rel="stylesheet" href="style.css"></head><body>
