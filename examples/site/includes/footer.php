<footer>Example site &middot; installed by its own installer script</footer>
</body></html>
