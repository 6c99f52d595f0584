<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="ISO-8859-1">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>Vardeon Device Dashboard</title>
  <link rel="stylesheet" href="/pages/css/font-awesome.min.css">
  <link rel="stylesheet" href="/pages/css/style.css">
  <link rel="stylesheet" href="/pages/css/bootstrap.min.css">
  <script src="/pages/js/jquery.min.js"></script>
  <script src="/pages/js/bootstrap.min.js"></script>
</head>
<body>
<div class="header-bar">
  <span class="header-title"><i class="fa fa-tablet"></i> Vardeon Device</span>
  <span class="header-buttons">
    <button type="button" class="btn-green">Add Note</button>
    <button type="button" class="btn-green">Back</button>
  </span>
</div>

<div class="container-fluid">
  <div class="panel-box device-info">
    <h3 class="section-heading">Device Info</h3>
    <div class="row">
      <div class="col-sm-4">
        <div class="info-row"><span class="info-label">Machine Info</span><span class="info-sep">:</span><span class="info-value">{MACHINE_NO}</span></div>
        <div class="info-row"><span class="info-label">Unit</span><span class="info-sep">:</span><span class="info-value">{UNIT_NAME}</span></div>
        <div class="info-row"><span class="info-label">Facility Name</span><span class="info-sep">:</span><span class="info-value">{FACILITY_NAME}</span></div>
        <div class="info-row"><span class="info-label">Store Name</span><span class="info-sep">:</span><span class="info-value">{STORE_NAME}</span></div>
        <div class="info-row"><span class="info-label">Doctor Day</span><span class="info-sep">:</span><span class="info-value">{DOCTOR_DAY}</span></div>
        <div class="info-row"><span class="info-label">Local IP</span><span class="info-sep">:</span><span class="info-value">{LOACL_IP}</span></div>
        <div class="info-row"><span class="info-label">Public IP</span><span class="info-sep">:</span><span class="info-value">{PUBLIC_IP}</span></div>
        <div class="info-row"><span class="info-label">MAC Address</span><span class="info-sep">:</span><span class="info-value">{USB_MAC_ADDRESS}</span></div>
        <div class="info-row"><span class="info-label">Battery Health</span><span class="info-sep">:</span><span class="info-value" id="battery-health">{BATTERY_HEALTH}</span></div>
      </div>
      <div class="col-sm-4">
        <div class="info-row"><span class="info-label">App Version</span><span class="info-sep">:</span><span class="info-value">{APPLICATION_VERSION}</span></div>
        <div class="info-row"><span class="info-label">Version Type</span><span class="info-sep">:</span><span class="info-value">{APPLICATION_VERSION_TYPE}</span></div>
        <div class="info-row"><span class="info-label">Current Logged IN User</span><span class="info-sep">:</span><span class="info-value">{USER_NAME}</span></div>
        <div class="info-row"><span class="info-label">Device Status</span><span class="info-sep">:</span><span class="info-value">{DEVICE_STATUS}</span></div>
        <div class="info-row"><span class="info-label">Login attempt</span><span class="info-sep">:</span><span class="info-value">{LOGIN_ATTEMPTS}</span></div>
      </div>
      <div class="col-sm-4">
        <div class="info-row"><span class="info-label">Last Sync Date &amp; Time</span><span class="info-sep">:</span><span class="info-value">{LAST_SYNC_DATE}</span></div>
        <div class="info-row"><span class="info-label">Last Login Date &amp; Time</span><span class="info-sep">:</span><span class="info-value">{LAST_LOGIN_DATE}</span></div>
        <div class="info-row"><span class="info-label">Last Print Date</span><span class="info-sep">:</span><span class="info-value">{LAST_PRINT_DATE}</span></div>
        <div class="info-row"><span class="info-label">Device Health</span><span class="info-sep">:</span><span class="info-value">{DEVICE_HEALTH}</span></div>
        <div class="info-row"><span class="info-label">Print Service Health</span><span class="info-sep">:</span><span class="info-value">{PRINT_SERVICE_HEALTH}</span></div>
      </div>
    </div>
  </div>

  <ul class="tab-bar">
    <li class="tab active" data-section="general">General</li>
    <li class="tab" data-section="system">System Info</li>
    <li class="tab" data-section="audit">Audit Log</li>
  </ul>

  <div class="tab-section" id="general">
    <div class="row">
      <div class="col-sm-6 panel-box">
        <h4 class="section-heading">Storage Info</h4>
        <div id="spacePIChart" class="chart-placeholder"></div>
        <div class="info-row"><span class="info-label">Total Space: </span><span class="info-value">{TOTAL_STORAGE}</span></div>
        <div class="info-row"><span class="info-label">Used space: </span><span class="info-value">{USED_STORAGE}</span></div>
        <div class="info-row"><span class="info-label">Remaining space: </span><span class="info-value">{FREE_STORAGE}</span></div>
      </div>
      <div class="col-sm-6 panel-box">
        <h4 class="section-heading">Security</h4>
        <table class="table grid">
          <tr><th>User Name</th><th>Old Pin</th><th>New Pin</th><th>Last Sync Date &amp; Time</th></tr>
          <tr><td>Nurse A</td><td>****</td><td>****</td><td>01/01/2024 08:00</td></tr>
          <tr><td>Nurse B</td><td>****</td><td>****</td><td>02/01/2024 09:30</td></tr>
          <tr><td>Doctor C</td><td>****</td><td>****</td><td>03/01/2024 17:15</td></tr>
        </table>
      </div>
    </div>
    <div class="row">
      <div class="col-sm-6 panel-box">
        <h4 class="section-heading">Order Update History</h4>
        <div id="uploadPageChart" class="chart-placeholder"></div>
      </div>
      <div class="col-sm-6 panel-box">
        <h4 class="section-heading">Notes</h4>
        <p class="note">Sample note: battery replaced during the last maintenance visit.</p>
      </div>
    </div>
  </div>

  <div class="tab-section" id="system">
    <div class="row panel-box">
      <div class="col-sm-6">
        <div class="info-row"><span class="info-label">Wifi-Driver Version</span><span class="info-sep">:</span><span class="info-value">{WIFI_DRIVER_VERSION}</span></div>
        <div class="info-row"><span class="info-label">Wi-fi Mac Address</span><span class="info-sep">:</span><span class="info-value">{WIFI_MAC_ADDRESS}</span></div>
        <div class="info-row"><span class="info-label">OS Version</span><span class="info-sep">:</span><span class="info-value">{OS_VERSION}</span></div>
        <div class="info-row"><span class="info-label">OS Last Update</span><span class="info-sep">:</span><span class="info-value">{OS_LAST_UPDATE}</span></div>
        <div class="info-row"><span class="info-label">Auto-update Status</span><span class="info-sep">:</span><span class="info-value">{AUTO_UPDATE_STATUS}</span></div>
      </div>
      <div class="col-sm-6">
        <div class="info-row"><span class="info-label">Firewall Status</span><span class="info-sep">:</span><span class="info-value">{FIREWALL_STATUS}</span></div>
        <div class="info-row"><span class="info-label">Firewall Version</span><span class="info-sep">:</span><span class="info-value">{FIREWALL_VERSION}</span></div>
        <div class="info-row"><span class="info-label">Firewall Last Update</span><span class="info-sep">:</span><span class="info-value">{FIREWALL_LAST_UPDATE}</span></div>
        <div class="info-row"><span class="info-label">Last restarts date</span><span class="info-sep">:</span><span class="info-value">{LAST_RESTART_DATE}</span></div>
        <div class="info-row"><span class="info-label">Pending File</span><span class="info-sep">:</span><span class="info-value">{PENDING_ORDERS}</span></div>
      </div>
    </div>
  </div>

  <div class="tab-section" id="audit">
    <div class="panel-box">
      <h4 class="section-heading">System Audit Log</h4>
      <table class="table grid">
        <tr><th>Date Time</th><th>Message</th></tr>
        <tr><td>01/01/2024 08:00</td><td>Application started</td></tr>
        <tr><td>01/01/2024 08:05</td><td>Sync finished</td></tr>
        <tr><td>01/01/2024 09:00</td><td>Order sent</td></tr>
        <tr><td>01/01/2024 12:00</td><td>Device report sent</td></tr>
        <tr><td>01/01/2024 18:00</td><td>Screen locked</td></tr>
      </table>
    </div>
    <div class="panel-box">
      <h4 class="section-heading">Bettery Status</h4>
      <table class="table grid">
        <tr><th>Date Time</th><th>Status</th></tr>
        <tr><td>01/01/2024 08:00</td><td>Charging</td></tr>
        <tr><td>01/01/2024 10:00</td><td>Full</td></tr>
        <tr><td>01/01/2024 12:00</td><td>Discharging</td></tr>
        <tr><td>01/01/2024 16:00</td><td>Discharging</td></tr>
        <tr><td>01/01/2024 18:00</td><td>Charging</td></tr>
      </table>
    </div>
    <div class="panel-box">
      <h4 class="section-heading">Security</h4>
      <table class="table grid">
        <tr><th>Date Time</th><th>User Login</th><th>Message</th></tr>
        <tr><td>01/01/2024 08:00</td><td>Nurse A</td><td>Login</td></tr>
        <tr><td>01/01/2024 08:30</td><td>Nurse A</td><td>Screen unlocked</td></tr>
        <tr><td>01/01/2024 09:00</td><td>Nurse B</td><td>Login</td></tr>
        <tr><td>01/01/2024 11:00</td><td>Doctor C</td><td>Login</td></tr>
        <tr><td>01/01/2024 12:00</td><td>Nurse B</td><td>Logout</td></tr>
      </table>
    </div>
  </div>
</div>

<script>
  $(function () {
    function show(section) {
      $('.tab-section').hide();
      $('#' + section).show();
    }
    show('general');
    $('.tab').on('click', function () {
      $('.tab').removeClass('active');
      $(this).addClass('active');
      show($(this).data('section'));
    });
  });
</script>
</body>
</html>
