<!DOCTYPE html>
<html lang="en">
<head><meta charset="ISO-8859-1"><title></title></head>
<body>
</body>
</html>
